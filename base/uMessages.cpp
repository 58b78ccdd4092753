// The message list of the validation with its anchors, the plural names of the kinds, and the
// random stamps of new rule sets.
#include <cerrno>
#include <chrono>
#include <random>

#include "uUtils.h"

namespace {

std::mt19937& Generator() {
    static std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return gen;
}

}  // namespace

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
    if (kind < 0 || kind > 20) return empty;
    return names[static_cast<size_t>(kind)];
}

// ---- messages ----------------------------------------------------------------------------------

void AddMessage(TStringList* list, std::string_view place, std::string_view message, int32_t check,
                int32_t kind, int32_t node, int32_t subnode) {
    if (!list) return;
    std::string line;
    line.reserve(place.size() + message.size() + 3);
    line += '[';
    line += place;
    line += "] ";
    line += message;
    list->AddAnchored(std::move(line), TAnchor{check, kind, node, subnode});
}

// ---- file errors -------------------------------------------------------------------------------

TFileError::TFileError(std::string action, std::string fileName, std::string reason)
    : std::runtime_error(action + " " + fileName + ": " + reason),
      action_(std::move(action)),
      fileName_(std::move(fileName)),
      reason_(std::move(reason)) {}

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
    if (bound == 0) return 0;
    std::uniform_int_distribution<uint32_t> dist(0, bound - 1);
    return dist(Generator());
}

uint32_t NewStamp() {
    return 1000 + RandomBelow(999000);
}
