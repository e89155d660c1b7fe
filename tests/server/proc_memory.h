#pragma once
// The memory of a process as /proc tells it, for the tests that bound what a
// client can make the server hold.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace eventos::servertest {

// A server built with AddressSanitizer keeps freed memory in quarantine and
// pads every allocation: its figures say nothing about the server's bounds,
// so those tests then print them without judging them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryMeasurable = false;
#else
inline constexpr bool kMemoryMeasurable = true;
#endif

// A "VmXXX:" line of /proc/PID/status in KiB (VmHWM: peak resident, VmRSS:
// resident now); -1 when unreadable.
inline long procStatusKiB(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}
inline long peakKiB(qint64 pid) {
    return procStatusKiB(pid, "VmHWM:");
}
inline long residentKiB(qint64 pid) {
    return procStatusKiB(pid, "VmRSS:");
}

} // namespace eventos::servertest
