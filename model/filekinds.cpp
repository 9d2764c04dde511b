/*
 * Maps a file name's ending to a FileKind through one table, and builds the import filter, picture
 * patterns, drop sorting and refusal text from that same table. fileKindOf drives sortDropped, and
 * patterns filters the table through a kind predicate.
 */
#include "model/filekinds.h"

namespace {

struct Ending {
    const char* suffix;
    FileKind kind;
};

// In the order the dialogs list them.
constexpr Ending kEndings[] = {
    {"vmt", FileKind::Template}, {"psd", FileKind::Psd},        {"jpg", FileKind::Picture},
    {"jpeg", FileKind::Picture}, {"png", FileKind::Picture},    {"bmp", FileKind::Picture},
    {"mpo", FileKind::StereoPair}, {"vmx", FileKind::Project},
};

// Joins "*.suffix" for each entry whose kind passes, in table order, with ';' between them, so
// Picture gives "*.jpg;*.jpeg;*.png;*.bmp".
QString patterns(bool (*wanted)(FileKind))
{
    QStringList list;
    for (const Ending& e : kEndings)
        if (wanted(e.kind))
            list << QStringLiteral("*.") + QLatin1String(e.suffix);
    return list.join(QLatin1Char(';'));
}

} // namespace

FileKind fileKindOf(const QString& path)
{
    // The name after the last separator of either kind; case does not matter.
    const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // "a.tar.PNG" yields "png", which is Picture; a name with a trailing dot yields an empty
    // suffix that matches no entry.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileKind::Other;
    const QString suffix = name.mid(dot + 1).toLower();
    for (const Ending& e : kEndings)
        if (suffix == QLatin1String(e.suffix))
            return e.kind;
    return FileKind::Other;
}

QString importFilter()
{
    const QString list = patterns(isImportable);
    // The same list fills both the description and the patterns field.
    return QStringLiteral("图形文件(%1)|%1|").arg(list);
}

QString picturePatterns()
{
    return patterns([](FileKind k) { return k == FileKind::Picture; });
}

DroppedFiles sortDropped(const QStringList& paths)
{
    DroppedFiles sorted;
    for (const QString& path : paths) {
        const FileKind kind = fileKindOf(path);
        // Projects are tested first because isImportable rejects them; Other falls through to
        // refused.
        if (kind == FileKind::Project)
            sorted.projects << path;
        else if (isImportable(kind))
            sorted.imports << path;
        else
            sorted.refused << path;
    }
    return sorted;
}

QString refusedFilesText(const QStringList& refused)
{
    return QStringLiteral("不能导入文件：%1,不支持的文件格式！").arg(refused.join(QStringLiteral("，")));
}
