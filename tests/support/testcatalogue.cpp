#include "testcatalogue.h"

#include "data/catalogue/catalogue.h"
#include "data/db/lockfolder.h"

#include <QFile>

namespace tal::test {

namespace {

// The test programs share catalogues with the talerium-catalogue they start: the same lock folder,
// chosen before the engine's first use.
void chooseLockFolderAtStart()
{
    db::chooseLockFolder();
}
Q_CONSTRUCTOR_FUNCTION(chooseLockFolderAtStart)

/// The schema runs once per test program; every catalogue after that is a copy of the first.
const QString &templateCatalogue()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("template.fdb"));
        catalogue::createWithSchema(p);
        return p;
    }();
    return path;
}

} // namespace

TestCatalogue::TestCatalogue() : path_(dir_.filePath(QStringLiteral("catalogue.fdb")))
{
    if (!QFile::copy(templateCatalogue(), path_))
        throw std::runtime_error("cannot copy the template catalogue");
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                     QFile::ReadOther | QFile::WriteOther);
    connection_ = connect();
}

TestCatalogue::~TestCatalogue()
{
    try {
        connection_->dropDatabase();
    } catch (const std::exception &) {
        // other attachments still open: the temporary folder goes anyway
    }
}

std::unique_ptr<db::Connection> TestCatalogue::connect() const
{
    auto c = std::make_unique<db::Connection>();
    c->setDatabase(path_);
    return c;
}

int TestCatalogue::addLookup(const QString &table, const QString &text)
{
    return connection_
        ->execute(QStringLiteral("insert into ") + table +
                      QStringLiteral(" (id, descricao) values (0, ?) returning id"),
                  {text})
        .returning.value(0)
        .toInt();
}

void TestCatalogue::writeIni(const QString &folder) const
{
    QFile ini(folder + QStringLiteral("/ini.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write ini.ini");
    ini.write("CAMINHO_BD\r\n" + path_.toLocal8Bit() + "\r\n");
}

} // namespace tal::test
