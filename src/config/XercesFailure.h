// The Xerces exceptions that can end a parse or a grammar load. None of them may leave the configuration
// reader: each ends the work at hand like a fatal error.
#pragma once

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <optional>
#include <string>
#include <utility>

// Runs `work`; gives the message of the Xerces exception that ended it, or nullopt when none did.
template <typename Work>
std::optional<std::basic_string<XMLCh>> XercesFailureOf(Work&& work) {
    const auto message = [](const XMLCh* text) {
        return text != nullptr ? std::basic_string<XMLCh>(text) : std::basic_string<XMLCh>();
    };
    try {
        std::forward<Work>(work)();
    } catch (const xercesc::XMLException& failure) {
        return message(failure.getMessage());
    } catch (const xercesc::DOMException& failure) {
        return message(failure.getMessage());
    } catch (const xercesc::SAXException& failure) {
        return message(failure.getMessage());
    } catch (const xercesc::OutOfMemoryException& failure) {
        return message(failure.getMessage());
    }
    return std::nullopt;
}
