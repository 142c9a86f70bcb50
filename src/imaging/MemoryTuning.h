#pragma once

namespace bv {

// Tunes the C library's allocator for a program that converts one large picture after another.
// Blocks of 1 MB and more (whole pictures, the JPEG decoder's coefficient planes, file
// contents) are always taken from and given back to the system, so that memory does not creep
// up with the number of files as freed blocks fragment the heap; and they are backed with the
// system's large pages, which saves a fifth of a conversion's processor time in page faults.
// The C library reads the second choice only when a process starts, so this starts the program
// again, with the same arguments, the first time it is called; afterwards, and where the system
// has no such setting, it does no more than the first. Call it first thing in main, before any
// thread is started.
void TuneMemoryForLargeImages(char** argv);

}  // namespace bv
