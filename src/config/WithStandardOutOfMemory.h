// Xerces reports exhausted memory with an exception type of its own, which no caller outside the
// configuration reader knows and the device's adapter would not catch. Every operation here that allocates
// through Xerces outside a parse (a parse turns it into a fatal parse error) runs through this and raises
// std::bad_alloc.
#pragma once

#include <xercesc/util/OutOfMemoryException.hpp>

#include <new>
#include <utility>

template <typename Operation>
decltype(auto) WithStandardOutOfMemory(Operation&& operation) {
    try {
        return std::forward<Operation>(operation)();
    } catch (const xercesc::OutOfMemoryException&) {
        throw std::bad_alloc();
    }
}
