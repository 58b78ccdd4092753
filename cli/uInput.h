// The files a command of yart-rules reads: a file named on the command line, or, for "-", the
// standard input (so that `git show REV:set.rules | yart-rules export -` works).
#pragma once

#include <cstddef>
#include <string>

// Whether a file argument stands for the standard input.
bool IsStandardInput(const std::string& fileName);

// The whole of the file named on the command line: for "-" all of the standard input, which can
// be read once only (a second "-" is refused); else the regular file, as ReadWholeFile reads it.
// Raises TFileError on a failure to read. The string has room for `room` more bytes after the
// text, so that they can be added without moving it.
std::string ReadInputFile(const std::string& fileName, size_t room = 0);
