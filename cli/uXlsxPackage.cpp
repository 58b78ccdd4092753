/*
 * Builds a zip archive in memory from short texts that libzip compresses and from long parts
 * already deflated in pieces on worker threads. Append hands body pieces to workers, and their
 * results are gathered in the order of the text; Finish then adds head and tail and joins sizes
 * and CRCs. The package's Add only registers a source with libzip, which reads it when Bytes
 * closes the archive. So a part goes through Append, Finish, Add and Bytes in that order, and must
 * stay alive until the archive is closed or discarded.
 */
#include "uXlsxPackage.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "uUtils.h"

namespace {

// The fastest level: a worksheet of a million rows is some hundreds of megabytes of XML, and its
// deflate takes most of the time of writing it.
constexpr int kLevel = 1;
// Upper bound of the worker count: 16 processors give 8 workers, and a hardware_concurrency of 0
// (unknown) gives 1.
constexpr size_t kMostWorkers = 8;

[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error("cannot write the workbook: " + why);
}

// A piece as a raw deflate stream of its own: the last one ends the stream, the others end with
// a sync flush (an empty stored block), on a byte boundary, so the next one may follow it.
TDeflatedPiece Deflate(const std::string& text, bool last) {
    // zlib counts its input in a 32-bit avail_in, so a longer text would be cut by the cast below.
    if (text.size() > UINT_MAX) Fail("a piece of a part is too large");
    z_stream z{};
    // Negative window bits ask for raw deflate, without zlib's header and trailer, which is the
    // form a zip entry holds.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Fail("deflate cannot start");
    // Frees zlib's state on every way out, exceptions included.
    struct TEnd {
        z_stream* Z;
        ~TEnd() { deflateEnd(Z); }
    } end{&z};
    TDeflatedPiece piece;
    piece.Size = text.size();
    piece.Crc =
        static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    piece.Bytes.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    // Resizing may move the buffer, so next_out is worked out anew from total_out in each round.
    // When the last piece runs out of room, deflate returns Z_OK or Z_BUF_ERROR instead of
    // Z_STREAM_END, and the buffer doubles. A sync flush has no such end code: it is complete only
    // when room is left over, so a buffer filled exactly needs another round.
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(piece.Bytes.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(piece.Bytes.size() - z.total_out);
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result == Z_STREAM_END) break;
        if (result != Z_OK && result != Z_BUF_ERROR) Fail("deflate failed");
        if (!last && z.avail_out != 0) break;  // flushed to the end
        piece.Bytes.resize(piece.Bytes.size() * 2);
    }
    piece.Bytes.resize(z.total_out);
    return piece;
}

// The CRC of two texts joined, from their two CRCs and the length of the second, without reading
// either text again.
uint32_t CrcAfter(uint32_t crc, const TDeflatedPiece& piece) {
    return static_cast<uint32_t>(crc32_combine(crc, piece.Crc, static_cast<z_off_t>(piece.Size)));
}

// The time every entry carries: 1980-01-01 00:00, the first that a zip archive can tell, as a
// spreadsheet writes it too.
time_t EntryTime() {
    std::tm tm{};
    // Years count from 1900, and the month left at 0 is January. The day must be set, since day 0
    // would fall back to 31 December 1979.
    tm.tm_year = 80;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

// ---- the deflated part -------------------------------------------------------------------------

TDeflatedPart::TDeflatedPart()
    : workers_(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers)) {
    pieces_.emplace_back();  // the head's place
}

TDeflatedPart::~TDeflatedPart() = default;  // the futures wait for their workers

// Must be called in the order of the text, because both the combined CRC and the joined stream
// depend on it.
void TDeflatedPart::Collect(TDeflatedPiece piece) {
    crc_ = CrcAfter(crc_, piece);
    size_ += piece.Size;
    pieces_.push_back(std::move(piece));
}

void TDeflatedPart::Append(std::string& piece) {
    if (piece.empty()) return;
    // The task shares ownership of the text, so it outlives this call, and the fallback below
    // still has it when no thread starts.
    auto text = std::make_shared<const std::string>(std::move(piece));
    piece.clear();
    try {
        pending_.push_back(
            std::async(std::launch::async, [text] { return Deflate(*text, false); }));
    } catch (const std::system_error&) {
        // No thread to be had: this piece here, after those before it.
        while (!pending_.empty()) {
            Collect(pending_.front().get());
            pending_.pop_front();
        }
        Collect(Deflate(*text, false));
    }
    // Waits for the oldest piece, even if a later one is ready, to keep the order. With 8 workers,
    // the ninth pending piece makes this wait for the first. An exception from a worker is
    // rethrown by get().
    while (pending_.size() > workers_) {
        Collect(pending_.front().get());
        pending_.pop_front();
    }
}

void TDeflatedPart::Finish(const std::string& head, const std::string& tail) {
    while (!pending_.empty()) {
        Collect(pending_.front().get());
        pending_.pop_front();
    }
    // The body's CRC so far follows the head's.
    pieces_.front() = Deflate(head, false);
    // Stands for the whole body as one piece, with no bytes, just to combine CRCs. With a head of
    // 100 bytes, a body of 1000 and a tail of 20, size_ goes from 1000 to 1100 and then 1120. A
    // second Finish would count the head again.
    const TDeflatedPiece body{{}, crc_, size_};
    crc_ = CrcAfter(pieces_.front().Crc, body);
    size_ += pieces_.front().Size;
    Collect(Deflate(tail, true));
}

uint64_t TDeflatedPart::DeflatedSize() const {
    uint64_t size = 0;
    for (const TDeflatedPiece& piece : pieces_)
        size += piece.Bytes.size();
    return size;
}

// ---- the archive -------------------------------------------------------------------------------

namespace {

// A deflated part as libzip reads it: already deflated, with its CRC and sizes, so that libzip
// copies it as it is. Each piece is released once it is read.
struct TPartSource {
    // Not owned; the sizes and CRC beside it are copies taken when the part was added.
    TDeflatedPart* Part;
    uint64_t Size;
    uint64_t DeflatedSize;
    uint32_t Crc;
    size_t Piece = 0;
    size_t Offset = 0;
    bool Read = false;
    zip_error_t Error{};

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* self = static_cast<TPartSource*>(state);
        std::vector<TDeflatedPiece>& pieces = self->Part->Pieces();
        switch (command) {
            case ZIP_SOURCE_OPEN:
                if (self->Read) {  // its pieces are gone
                    zip_error_set(&self->Error, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
                self->Read = true;
                return 0;
            case ZIP_SOURCE_READ: {
                auto* out = static_cast<char*>(data);
                zip_uint64_t done = 0;
                // One read may span pieces: with pieces of 10 and 5 bytes and a length of 8, the
                // reads give 8, then 2 + 5 = 7, then 0 for the end. An empty piece copies nothing
                // and is stepped over.
                while (done < length && self->Piece < pieces.size()) {
                    std::string& bytes = pieces[self->Piece].Bytes;
                    const size_t n =
                        std::min<zip_uint64_t>(length - done, bytes.size() - self->Offset);
                    std::memcpy(out + done, bytes.data() + self->Offset, n);
                    done += n;
                    self->Offset += n;
                    if (self->Offset == bytes.size()) {
                        FreeText(bytes);
                        ++self->Piece;
                        self->Offset = 0;
                    }
                }
                return static_cast<zip_int64_t>(done);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                // Nothing to free here, as TImpl::Parts owns this state.
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->Error);
                if (!st) return -1;
                zip_stat_init(st);
                st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                            ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
                st->size = self->Size;
                st->comp_size = self->DeflatedSize;
                st->crc = self->Crc;
                st->comp_method = ZIP_CM_DEFLATE;
                st->encryption_method = ZIP_EM_NONE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->Error, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->Error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

}  // namespace

struct TPackage::TImpl {
    zip_source_t* Target = nullptr;  // the archive's bytes, in memory
    zip_t* Zip = nullptr;
    time_t Time = EntryTime();
    // libzip keeps pointers into these texts and to the parts below. A deque leaves its elements
    // in place as it grows at the end, where a vector would move them.
    std::deque<std::string> Texts;
    std::deque<TPartSource> Parts;

    ~TImpl() {
        // The archive goes first, since discarding it still calls the sources held in Parts.
        if (Zip) zip_discard(Zip);
        if (Target) zip_source_free(Target);
        for (TPartSource& part : Parts)
            zip_error_fini(&part.Error);
    }

    void Add(const std::string& name, zip_source_t* source) {
        if (!source) Fail(zip_strerror(Zip));
        const zip_int64_t index = zip_file_add(Zip, name.c_str(), source, 0);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free.
            zip_source_free(source);
            Fail(name + ": " + zip_strerror(Zip));
        }
        if (zip_file_set_mtime(Zip, static_cast<zip_uint64_t>(index), Time, 0) < 0)
            Fail(name + ": " + zip_strerror(Zip));
    }
};

TPackage::TPackage() : impl_(std::make_unique<TImpl>()) {
    zip_error_t error;
    zip_error_init(&error);
    impl_->Target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (impl_->Target) {
        impl_->Zip = zip_open_from_source(impl_->Target, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (impl_->Zip) zip_source_keep(impl_->Target);  // the bytes outlive the archive's closing
    }
    // Copied before zip_error_fini, which may release the message.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!impl_->Zip) Fail(why);
}

TPackage::~TPackage() = default;

void TPackage::Add(const std::string& name, std::string text) {
    const std::string& kept = impl_->Texts.emplace_back(std::move(text));
    impl_->Add(name, zip_source_buffer(impl_->Zip, kept.data(), kept.size(), 0));
}

void TPackage::Add(const std::string& name, TDeflatedPart& part) {
    // Needs a finished part: size, deflated size and CRC are fixed here, before reading releases
    // the pieces.
    TPartSource& source =
        impl_->Parts.emplace_back(TPartSource{&part, part.Size(), part.DeflatedSize(), part.Crc()});
    zip_error_init(&source.Error);
    impl_->Add(name, zip_source_function(impl_->Zip, &TPartSource::Callback, &source));
}

std::string TPackage::Bytes() {
    // Closing is what reads the sources and writes the archive. If it fails, Zip stays set for the
    // destructor to discard; once it succeeds, Zip is null, so Bytes can be called only once,
    // after the last Add.
    if (zip_close(impl_->Zip) < 0) Fail(zip_strerror(impl_->Zip));
    impl_->Zip = nullptr;
    zip_source_t* target = impl_->Target;
    zip_stat_t st;
    if (zip_source_stat(target, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(target) < 0)
        Fail(zip_error_strerror(zip_source_error(target)));
    std::string bytes(st.size, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const zip_int64_t n = zip_source_read(target, bytes.data() + done, bytes.size() - done);
        // An error or an early end leaves done short, which is reported after the source is
        // closed.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    zip_source_close(target);
    if (done != bytes.size()) Fail(zip_error_strerror(zip_source_error(target)));
    return bytes;
}
