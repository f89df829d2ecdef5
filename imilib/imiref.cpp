/*
 * Reports a library object used on a thread that does not own it, then ends the program.
 */
#include "imilib/imiref.h"

#include <cstdio>
#include <cstdlib>

namespace IMILib {

void ImiOwnerThreadViolated(const char* className)
{
    std::fprintf(stderr, "%s used on a thread other than the one that owns it\n", className);
    // Flush first, since abort ends the program without flushing stdio streams.
    std::fflush(stderr);
    std::abort();
}

} // namespace IMILib
