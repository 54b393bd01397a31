#pragma once
// The folders a running program sees, for tests of the main window: a working folder (where
// ini.ini is read) made current, and a program folder (photo store, manual) set as the
// executable's. Both are temporary and put back afterwards.

#include "ui/formkit/messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tal::test {

struct ProgramFolders {
    QTemporaryDir work;
    QTemporaryDir program;
    QString previous = QDir::currentPath();

    ProgramFolders()
    {
        QDir::setCurrent(work.path());
        setApplicationFolder(program.path());
    }
    ~ProgramFolders()
    {
        QDir::setCurrent(previous);
        setApplicationFolder(QString());
    }
    ProgramFolders(const ProgramFolders &) = delete;
    ProgramFolders &operator=(const ProgramFolders &) = delete;

    /// Writes ini.ini in the working folder as it is given, bytes and line ends alike.
    void writeIni(const QByteArray &content) const
    {
        QFile f(work.filePath(QStringLiteral("ini.ini")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write ini.ini");
        f.write(content);
    }
    bool photoStoreExists() const { return QDir(program.filePath(QStringLiteral("imagens"))).exists(); }
};

} // namespace tal::test
