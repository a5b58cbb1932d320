#include "link/settings_file_open.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rzk {

namespace {

QString ShownName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString SystemError(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("файл не найден");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    case ELOOP:
        return QStringLiteral("ссылка указывает сама на себя");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинный путь");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// What the path names when it is not a regular file; empty when it is one.
QString NotAFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("это папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет");
    return QStringLiteral("это не обычный файл");
}

SettingsFileBytes Refused(const QString& path, const QString& reason)
{
    return {{}, QStringLiteral("Не удалось открыть файл %1: %2").arg(ShownName(path), reason)};
}

SettingsFileBytes TooBig(const QString& path)
{
    return {{},
            QStringLiteral("Файл %1 не открыт: он больше 1 МБ, а файл настроек РЗК занимает несколько килобайт.")
                .arg(ShownName(path))};
}

// The refusal of what is not a regular file of the allowed size.
std::optional<SettingsFileBytes> Unusable(const QString& path, const struct stat& st)
{
    if (const QString what = NotAFile(st.st_mode); !what.isEmpty())
        return Refused(path, what + QStringLiteral(", а не файл настроек"));
    if (st.st_size > kMaxSettingsFileBytes)
        return TooBig(path);
    return std::nullopt;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

SettingsFileBytes ReadSettingsFileBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // A look at what the path names (links followed) before opening it: a
    // pipe or a device is never opened at all.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return Refused(path, SystemError(errno));
    if (auto refused = Unusable(path, st))
        return *refused;

    // The path may name something else by now: opened without waiting for a
    // writer (a pipe) and looked at again through the descriptor.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Refused(path, SystemError(errno));
    if (::fstat(fd.Get(), &st) != 0)
        return Refused(path, SystemError(errno));
    if (auto refused = Unusable(path, st))
        return *refused;

    // The file may still grow while it is read: at most one byte more than
    // allowed is read, and that byte refuses it.
    QByteArray bytes(static_cast<qsizetype>(kMaxSettingsFileBytes + 1), Qt::Uninitialized);
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + size, static_cast<std::size_t>(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refused(path, SystemError(errno));
        if (n == 0)
            break;
        size += n;
    }
    if (size > kMaxSettingsFileBytes)
        return TooBig(path);
    bytes.truncate(size);
    return {bytes, {}};
}

}  // namespace rzk
