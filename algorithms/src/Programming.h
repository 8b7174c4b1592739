/* The programming loop shared by progw.alg and otpprogw.alg. */
#ifndef PROGRAMMING_H
#define PROGRAMMING_H

#include <stdint.h>

/* Programs the chunk described by _pbuff word by word, with the controller's control bits `control` (plus
 * automatic ECC when useAutoEccGeneration is set), and leaves the outcome in _pstatus. */
void ProgramChunk(uint32_t control);

#endif
