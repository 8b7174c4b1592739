/* The status word of a flash algorithm, as the plug-in and the algorithm programs both read it: the plug-in
 * writes TOLVARIC_STATUS_BUSY before a run (the programming algorithms get it in their parameter block) and
 * accepts only TOLVARIC_STATUS_DONE afterwards. A failing algorithm of ours leaves TOLVARIC_STATUS_FAILED
 * with the flash controller's error bits, so that a memory dump shows the cause. Plain C, for the algorithms.
 */
#ifndef TOLVARIC_ALGORITHM_STATUS_H
#define TOLVARIC_ALGORITHM_STATUS_H

#define TOLVARIC_STATUS_DONE 1u
#define TOLVARIC_STATUS_BUSY 2u
#define TOLVARIC_STATUS_FAILED 0x80000000u

#endif
