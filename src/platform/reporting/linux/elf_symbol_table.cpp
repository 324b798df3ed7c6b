#include "platform/reporting/linux/elf_symbol_table.h"

#include <elf.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kelvo::reporting {

namespace {

template<typename T>
bool readAt(const uchar *data, qint64 size, quint64 offset, T &out)
{
    if (offset > quint64(size) || quint64(size) - offset < sizeof(T))
        return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

} // namespace

const ElfSymbolTable *ElfSymbolTable::of(const QString &path)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<ElfSymbolTable>> tables;
    const std::lock_guard lock(mutex);
    if (const auto found = tables.constFind(path); found != tables.constEnd())
        return found->get();
    auto table = std::make_shared<ElfSymbolTable>();
    if (!table->read(path))
        table.reset();
    tables.insert(path, table);
    return table.get();
}

bool ElfSymbolTable::read(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    m_data = m_file.map(0, m_size);
    if (!m_data)
        return false;
    Elf64_Ehdr header;
    if (!readAt(m_data, m_size, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    m_fixedAddress = header.e_type == ET_EXEC;

    // The full symbol table when present; the dynamic one of a stripped file otherwise.
    const auto section = [&](Elf64_Half index, Elf64_Shdr &out) {
        return index < header.e_shnum && readAt(m_data, m_size, header.e_shoff + quint64(index) * sizeof(Elf64_Shdr), out);
    };
    Elf64_Shdr symbols{};
    bool found = false;
    for (const Elf64_Word wanted : {Elf64_Word(SHT_SYMTAB), Elf64_Word(SHT_DYNSYM)}) {
        for (Elf64_Half i = 0; i < header.e_shnum && !found; ++i) {
            Elf64_Shdr candidate;
            if (section(i, candidate) && candidate.sh_type == wanted && candidate.sh_entsize == sizeof(Elf64_Sym)) {
                symbols = candidate;
                found = true;
            }
        }
        if (found)
            break;
    }
    Elf64_Shdr strings;
    if (!found || !section(Elf64_Half(symbols.sh_link), strings) || strings.sh_offset + strings.sh_size > quint64(m_size))
        return false;
    m_stringsOffset = strings.sh_offset;
    m_stringsSize = strings.sh_size;

    const quint64 count = symbols.sh_size / sizeof(Elf64_Sym);
    for (quint64 i = 0; i < count; ++i) {
        Elf64_Sym symbol;
        if (!readAt(m_data, m_size, symbols.sh_offset + i * sizeof(Elf64_Sym), symbol))
            break;
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_size == 0
            || symbol.st_name >= m_stringsSize)
            continue;
        m_symbols.push_back(Symbol{symbol.st_value, symbol.st_size, symbol.st_name});
    }
    std::sort(m_symbols.begin(), m_symbols.end(), [](const Symbol &a, const Symbol &b) { return a.start < b.start; });
    return !m_symbols.empty();
}

QByteArray ElfSymbolTable::functionAt(quintptr offsetFromBase, quintptr absoluteAddress) const
{
    const quint64 address = m_fixedAddress ? absoluteAddress : offsetFromBase;
    auto after = std::upper_bound(m_symbols.begin(), m_symbols.end(), address,
                                  [](quint64 value, const Symbol &symbol) { return value < symbol.start; });
    // Symbols may nest or overlap (aliases): look back over the few that start before.
    for (int steps = 0; after != m_symbols.begin() && steps < 8; ++steps) {
        --after;
        if (address < after->start + after->size) {
            const char *name = reinterpret_cast<const char *>(m_data + m_stringsOffset + after->nameOffset);
            return QByteArray(name, qsizetype(strnlen(name, m_stringsSize - after->nameOffset)));
        }
    }
    return {};
}

} // namespace kelvo::reporting
