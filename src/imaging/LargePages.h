#pragma once

namespace bv {

// Asks the C library to back the large buffers of decoding and encoding (whole pictures, the
// JPEG decoder's coefficient planes, file contents) with the system's large pages, which saves
// a fifth of a conversion's processor time in page faults. The C library reads that choice only
// when a process starts, so this starts the program again, with the same arguments, the first
// time it is called; afterwards, and where the system has no such setting, it does nothing.
// Call it first thing in main, before any thread is started.
void UseLargePagesForLargeBuffers(char** argv);

}  // namespace bv
