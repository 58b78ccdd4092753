#include "uInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "uFiles.h"
#include "uUtils.h"

namespace {

bool gStandardInputRead = false;

std::string ReadStandardInput() {
    if (gStandardInputRead)
        throw std::runtime_error("\"-\" names the standard input, which can be read only once");
    gStandardInputRead = true;
    std::string bytes;
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(std::max<size_t>(2 * bytes.size(), 1 << 16));
        const ssize_t n = ::read(STDIN_FILENO, bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw TFileError("Не удалось прочитать", "стандартный ввод", FileErrorReason(errno));
        }
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

bool IsStandardInput(const std::string& fileName) {
    return fileName == "-";
}

std::string ReadInputFile(const std::string& fileName) {
    return IsStandardInput(fileName) ? ReadStandardInput() : ReadWholeFile(fileName);
}
