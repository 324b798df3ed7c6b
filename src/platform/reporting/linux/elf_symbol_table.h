#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

namespace kelvo::reporting {

// The function symbols of one ELF object file (its full symbol table when the file has one,
// else its dynamic symbols), to name stack frames that the dynamic linker cannot: functions
// local to their file, and the split-off cold parts where exceptions are thrown.
class ElfSymbolTable
{
public:
    // The table of the object at `path`, read once and kept; null when the file is not a
    // 64-bit little-endian ELF object or has no symbols.
    static const ElfSymbolTable *of(const QString &path);

    // The mangled name of the function holding `address`: an offset from the object's load base
    // for a position-independent object, the address itself for a fixed-address executable.
    // Empty when no function holds it.
    QByteArray functionAt(quintptr offsetFromBase, quintptr absoluteAddress) const;

private:
    struct Symbol
    {
        quint64 start;
        quint64 size;
        quint32 nameOffset;
    };

    bool read(const QString &path);

    QFile m_file;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    quint64 m_stringsOffset = 0;
    quint64 m_stringsSize = 0;
    bool m_fixedAddress = false;
    std::vector<Symbol> m_symbols; // sorted by start
};

} // namespace kelvo::reporting
