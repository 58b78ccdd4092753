#include "uInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "uFiles.h"
#include "uUtils.h"

namespace {

bool gStandardInputRead = false;

// Read in blocks as it comes, then joined, each block given back once it is copied: a long input
// costs about its own size once, where a string grown by doubling would hold up to three times
// it while it moves.
std::string ReadStandardInput(size_t room) {
    if (gStandardInputRead)
        throw std::runtime_error("\"-\" names the standard input, which can be read only once");
    gStandardInputRead = true;
    constexpr size_t kBlock = size_t{4} << 20;
    std::vector<std::string> blocks;
    size_t total = 0;
    for (bool atEnd = false; !atEnd;) {
        std::string& block = blocks.emplace_back();
        block.resize(kBlock);
        size_t filled = 0;
        while (filled < kBlock) {
            const ssize_t n = ::read(STDIN_FILENO, block.data() + filled, kBlock - filled);
            if (n == 0) {
                atEnd = true;
                break;
            }
            if (n < 0) {
                if (errno == EINTR) continue;
                throw TFileError("Не удалось прочитать", "стандартный ввод",
                                 FileErrorReason(errno));
            }
            filled += static_cast<size_t>(n);
        }
        block.resize(filled);
        total += filled;
    }
    if (blocks.size() == 1 && room == 0) return std::move(blocks.front());
    std::string bytes;
    bytes.reserve(total + room);
    for (std::string& block : blocks) {
        bytes.append(block);
        FreeText(block);
    }
    return bytes;
}

}  // namespace

bool IsStandardInput(const std::string& fileName) {
    return fileName == "-";
}

std::string ReadInputFile(const std::string& fileName, size_t room) {
    return IsStandardInput(fileName) ? ReadStandardInput(room) : ReadWholeFile(fileName, room);
}
