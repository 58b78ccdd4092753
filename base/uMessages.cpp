// The message list of the validation with its anchors, the plural names of the kinds, and the
// random stamps of new rule sets.
#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>

#include "uUtils.h"

namespace {

// The generator is seeded from the clock once, on the first call, and every later call returns the
// same object. Its state changes with each draw and has no lock of its own, so RandomBelow calls
// this only while holding its mutex.
std::mt19937& Generator() {
    static std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return gen;
}

}  // namespace

// Kinds 1 to 11 and 20 have a name; 0 and 12 to 19 are empty entries that keep each name at the
// index equal to its kind. The result refers to static storage, so it may be kept.
const std::string& KindGroupNames(int32_t kind) {
    static const std::array<std::string, 21> names = {
        "",
        W("Характеристики"),
        W("Свойства"),
        W("Таблицы критических событий"),
        W("Особенности и призы"),
        W("Умения"),
        W("Расы"),
        W("Классы"),
        W("Оружие"),
        W("Броня"),
        W("Предметы"),
        W("Заклинания"),
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        W("Общие"),
    };
    static const std::string empty;
    // A kind outside the table gets the same empty text as an unnamed one, so callers need no
    // range check.
    if (kind < 0 || kind > 20) return empty;
    return names[static_cast<size_t>(kind)];
}

// ---- messages ----------------------------------------------------------------------------------

TMessageList::TMessageList() : heads_(1) {}

// The fresh list also brings back the single empty head that AddAtPlace uses as index 0.
void TMessageList::Clear() {
    // Swapped with empty ones, so the memory goes back now, not when the list is destroyed.
    TMessageList().Swap(*this);
}

// The lines hold only indices and offsets into the other members, so all of these must change
// hands together. Clear relies on this too: a member left out here would keep its old contents.
void TMessageList::Swap(TMessageList& other) noexcept {
    lines_.swap(other.lines_);
    places_.swap(other.places_);
    placeTexts_.swap(other.placeTexts_);
    heads_.swap(other.heads_);
    headIndex_.swap(other.headIndex_);
    std::swap(lastHead_, other.lastHead_);
    tails_.swap(other.tails_);
}

// Opens the place that the following AddAtPlace calls belong to. An unused place is the last one,
// so cutting placeTexts_ back to its Start removes just its text.
void TMessageList::BeginPlace(std::string_view place) {
    // A place no line took is given up for the new one.
    if (!places_.empty() && !places_.back().Used) {
        placeTexts_.resize(places_.back().Start);
        places_.pop_back();
    }
    // The offset is taken before the text is appended: with 10 bytes stored, a place of 4 bytes
    // gets Start 10 and Size 4.
    places_.push_back({placeTexts_.size(), place.size(), false});
    placeTexts_.append(place);
}

// Gives the position of a head in heads_, storing each distinct non-empty head once however many
// lines use it. heads_ must not be empty, which AddAtPlace sees to before calling.
uint32_t TMessageList::HeadIndex(std::string_view head) {
    // Lines in a row mostly start alike: the last head is tried first.
    if (heads_[lastHead_] == head) return lastHead_;
    std::string key(head);
    auto found = headIndex_.find(key);
    if (found == headIndex_.end()) {
        // heads_ takes a copy first, because the next statement moves the key into the map.
        heads_.push_back(key);
        found = headIndex_.emplace(std::move(key), static_cast<uint32_t>(heads_.size() - 1)).first;
    }
    lastHead_ = found->second;
    return lastHead_;
}

// Adds a line to the place opened last, or to an empty place if there is none yet. The text is
// split so that a head shared by many lines is stored once and only the tail is stored per line.
void TMessageList::AddAtPlace(std::string_view head, std::string_view tail, const TAnchor& anchor) {
    if (places_.empty()) BeginPlace({});
    if (heads_.empty()) heads_.emplace_back();  // a list that was moved from
    const uint32_t headIndex = head.empty() ? 0 : HeadIndex(head);
    tails_.append(tail);
    // Only the end of the tail is kept, so the tail must be appended first. Tails "ab" and "cde"
    // give ends 2 and 5, and Tail(1) reads the 3 bytes from 2.
    lines_.push_back({anchor, static_cast<uint32_t>(places_.size() - 1), headIndex, tails_.size()});
    places_.back().Used = true;
}

// Consecutive lines with an equal place share one entry: places A, A, B make two. A place opened
// by BeginPlace but not used yet is replaced by the one given here. The whole message is stored as
// the tail, with the empty head.
void TMessageList::Add(std::string_view place, std::string_view message, const TAnchor& anchor) {
    if (places_.empty() || Place(Count() - 1) != place || !places_.back().Used) BeginPlace(place);
    AddAtPlace({}, message, anchor);
}

// An index outside the list gives an empty view, which Add relies on when there is no line yet and
// it asks for index -1. The view points into placeTexts_, so it must not be kept across changes to
// the list.
std::string_view TMessageList::Place(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    const TPlace& place = places_[lines_[static_cast<size_t>(index)].Place];
    return std::string_view(placeTexts_).substr(place.Start, place.Size);
}

// Unlike Place, this does not check the index; the same holds for Message, AppendText and Text,
// which build on it. The first line has no predecessor, so its tail starts at 0.
std::string_view TMessageList::Tail(int32_t index) const {
    const uint64_t start = index == 0 ? 0 : lines_[static_cast<size_t>(index) - 1].TailEnd;
    const uint64_t end = lines_[static_cast<size_t>(index)].TailEnd;
    return std::string_view(tails_).substr(start, end - start);
}

std::string TMessageList::Message(int32_t index) const {
    return heads_[lines_[static_cast<size_t>(index)].Head] + std::string(Tail(index));
}

void TMessageList::AppendText(int32_t index, std::string& out) const {
    const std::string_view place = Place(index);
    const std::string& head = heads_[lines_[static_cast<size_t>(index)].Head];
    const std::string_view tail = Tail(index);
    // The 3 extra bytes are the brackets and the space: place "A", head "x" and tail "y" give "[A]
    // xy", 6 bytes.
    out.reserve(out.size() + place.size() + head.size() + tail.size() + 3);
    out += '[';
    out += place;
    out += "] ";
    out += head;
    out += tail;
}

std::string TMessageList::Text(int32_t index) const {
    std::string text;
    AppendText(index, text);
    return text;
}

void AddMessage(TMessageList* list, std::string_view place, std::string_view message, int32_t check,
                int32_t kind, int32_t node, int32_t subnode) {
    // Without a list the message is dropped, so a caller need not test for one.
    if (list) list->Add(place, message, TAnchor{check, kind, node, subnode});
}

// ---- file errors -------------------------------------------------------------------------------

TFileError::TFileError(std::string action, std::string fileName, std::string reason)
    : std::runtime_error(action + " " + fileName + ": " + reason),
      action_(std::move(action)),
      fileName_(std::move(fileName)),
      reason_(std::move(reason)) {}

// Turns an errno value into the Russian reason shown to the user. Related codes share a text, and
// a code not listed keeps its number in the message so it can still be identified.
std::string FileErrorReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "нет доступа";
        case ENOENT:
            return "нет такого файла или папки";
        case ENOTDIR:
            return "часть пути не является папкой";
        case EISDIR:
            return "это папка";
        case ELOOP:
            return "слишком много символьных ссылок";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case EROFS:
            return "файловая система доступна только для чтения";
        case ENOSPC:
            return "нет места на диске";
        case EDQUOT:
            return "превышена дисковая квота";
        case EFBIG:
            return "файл слишком велик";
        case EIO:
            return "ошибка ввода-вывода";
        case ENOMEM:
            return "недостаточно памяти";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case ETXTBSY:
        case EBUSY:
            return "файл занят";
        case ENXIO:
        case ENODEV:
            return "нет такого устройства";
        case EPIPE:
            return "канал закрыт читающей стороной";
        case EBADF:
            return "недопустимый дескриптор файла";
        case EEXIST:
            return "файл уже существует";
        case EAGAIN:
            return "ресурс временно недоступен";
        case EINVAL:
            return "недопустимая операция для этого файла";
        case EXDEV:
            return "файл на другой файловой системе";
        default:
            return "системная ошибка " + std::to_string(error);
    }
}

// ---- random ------------------------------------------------------------------------------------

uint32_t RandomBelow(uint32_t bound) {
    // Without this, bound - 1 would wrap to the largest uint32_t and the draw would cover the
    // whole range.
    if (bound == 0) return 0;
    // Both ends of the distribution are included, so a bound of 6 gives 0 to 5.
    std::uniform_int_distribution<uint32_t> dist(0, bound - 1);
    // Sets are made on several threads (an import's readers, the editor's worker), and the
    // generator's state is one for all of them.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    return dist(Generator());
}

uint32_t NewStamp() {
    // The draw is 0 to 998999, so a stamp lies between 1000 and 999999. Nothing here compares it
    // with earlier stamps.
    return 1000 + RandomBelow(999000);
}
