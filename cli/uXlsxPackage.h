// The zip archive of an Office Open XML package, written with libzip: small parts given whole, and
// one large part deflated in pieces on worker threads while it is being made, so that its text is
// never held whole and its compression does not wait for one processor.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

// One piece of a part, deflated: a raw deflate stream ending on a byte boundary, so that the
// pieces, one after another, are one stream.
struct TDeflatedPiece {
    std::string Bytes;
    uint32_t Crc = 0;   // of the piece's text
    uint64_t Size = 0;  // of the piece's text
};

// A part made of a head, a body and a tail, deflated piece by piece. The body comes first, in
// pieces; the head and the tail are given at the end (a worksheet's head tells its columns'
// widths, known only when every row is made).
class TDeflatedPart {
  public:
    TDeflatedPart();
    ~TDeflatedPart();
    TDeflatedPart(const TDeflatedPart&) = delete;
    TDeflatedPart& operator=(const TDeflatedPart&) = delete;

    // Hands a piece of the body to a worker; the piece is left empty. Waits while as many pieces
    // as there are workers are still being deflated, so memory stays bounded.
    void Append(std::string& piece);
    // Deflates the head and the tail and waits for every piece.
    void Finish(const std::string& head, const std::string& tail);

    // After Finish: the pieces in order, their text's size and CRC-32 together.
    std::vector<TDeflatedPiece>& Pieces() { return pieces_; }
    uint64_t Size() const { return size_; }
    uint32_t Crc() const { return crc_; }
    uint64_t DeflatedSize() const;

  private:
    void Collect(TDeflatedPiece piece);

    size_t workers_;
    std::deque<std::future<TDeflatedPiece>> pending_;
    std::vector<TDeflatedPiece> pieces_;  // the head's place first
    uint64_t size_ = 0;
    uint32_t crc_ = 0;
};

// The archive being made: parts added in order, its bytes at the end. Entries carry a fixed time,
// so that the same table makes the same bytes.
class TPackage {
  public:
    TPackage();
    ~TPackage();
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;

    void Add(const std::string& name, std::string text);
    // A finished deflated part; its pieces are released as the archive takes them.
    void Add(const std::string& name, TDeflatedPart& part);
    // Writes the central directory and returns the archive.
    std::string Bytes();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
