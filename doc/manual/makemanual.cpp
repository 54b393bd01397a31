// talerium-manual MANUAL.md OUTPUT.pdf [PAGES-FOLDER]: turns the Portuguese user manual into a PDF.
// The screens it shows are drawn first by the program itself, offscreen, on a demo catalogue made
// for the purpose in a temporary folder; the Markdown names them as ecras/NAME.png. With
// PAGES-FOLDER, every page is also drawn as PNG there (to look at without a PDF viewer).

#include "app/Uprincipal.h"
#include "app/areas.h"
#include "config/Uconfig.h"
#include "contacts/Ucontactos.h"
#include "data/catalogue/catalogue.h"
#include "ui/formkit/messages.h"
#include "data/catalogue/seed.h"
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "search/Ufiltro_dados.h"
#include "search/Upesquisa.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

using namespace tal;

/// Boxes answered at once, so that nothing waits for a person.
class Answering final : public Messages {
public:
    QMessageBox::StandardButton ask(QWidget *, const MessageRequest &r) override
    {
        std::fprintf(stderr, "talerium-manual: message while drawing the screens: %s\n", qPrintable(r.text));
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    void openWithDesktop(const QUrl &) override {}
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

/// A few coins, a banknote and a contact, so that the screens show a catalogue in use.
void addExamples(db::Connection &c)
{
    const int pais =
        c.scalar(QStringLiteral("select first 1 id from pais where descricao = ?"), {QStringLiteral("Portugal")})
            .toInt();
    const struct {
        const char *description;
        const char *year;
        double value;
    } coins[] = {{"10 Réis D. Luís I", "1884", 35.0},
                 {"5 Escudos Caravela", "1951", 12.5},
                 {"2 Euros Comemorativa", "2007", 6.0}};
    for (const auto &coin : coins) {
        const int id = c.execute(QStringLiteral("insert into moeda (id, descricao_moeda, ano, cod_pais, metal, peso) "
                                                "values (0, ?, ?, ?, ?, ?) returning id"),
                                 {QString::fromUtf8(coin.description), QString::fromLatin1(coin.year), pais,
                                  QStringLiteral("Cuproníquel"), QStringLiteral("7,0 g")})
                           .returning.value(0)
                           .toInt();
        c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, data_aquisicao, valor_compra, "
                                 "valor_comercial, qtd, localizacao_moeda) values (0, ?, ?, ?, ?, 1, ?)"),
                  {id, QDate(2024, 5, 18), coin.value * 0.8, coin.value, QStringLiteral("Álbum 1")});
    }
    c.execute(QStringLiteral("insert into nota (id, descricao_nota, ano, cod_pais) values (0, ?, ?, ?)"),
              {QStringLiteral("1000 Escudos Pedro Álvares Cabral"), QStringLiteral("1996"), pais});
    c.execute(QStringLiteral("insert into contactos (id, nome, localidade, email) values (0, ?, ?, ?)"),
              {QStringLiteral("Numismática do Chiado"), QStringLiteral("Lisboa"), QStringLiteral("loja@example.org")});
}

bool save(QWidget &w, const QString &file)
{
    w.show();
    settle();
    const bool ok = w.grab().save(file);
    if (!ok)
        std::fprintf(stderr, "talerium-manual: cannot write %s\n", qPrintable(file));
    return ok;
}

/// Draws the screens the manual shows into `folder`.
bool drawScreens(const QString &folder)
{
    QTemporaryDir work;
    const QString catalogue = work.filePath(QStringLiteral("demo.fdb"));
    catalogue::createWithSchema(catalogue);
    {
        db::Connection c;
        c.setDatabase(catalogue);
        catalogue::seed(c);
        addExamples(c);
    }
    QFile ini(work.filePath(QStringLiteral("ini.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("CAMINHO_BD\r\n" + catalogue.toLocal8Bit() + "\r\n");
    ini.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    setApplicationFolder(work.path());

    bool ok = true;
    {
        TFprincipal main;
        main.setWindowState(Qt::WindowNoState);
        main.resize(887, 647);
        ok &= save(main, folder + QStringLiteral("/entrada.png"));
        main.cxButton1Click();
        main.resize(887, 900); // every item of the side bar in sight
        settle();
        ok &= save(main, folder + QStringLiteral("/barra.png"));
        // Only the side bar and a little of the window beside it.
        const QImage whole(folder + QStringLiteral("/barra.png"));
        ok &= whole.copy(0, 0, 300, whole.height()).save(folder + QStringLiteral("/barra.png"));
        {
            TFmoeda form(main.IBODatabase1(), &main);
            ok &= save(form, folder + QStringLiteral("/moeda.png"));
        }
        {
            TFnota form(main.IBODatabase1(), &main);
            ok &= save(form, folder + QStringLiteral("/nota.png"));
        }
        {
            TFcontactos form(main.IBODatabase1(), &main);
            ok &= save(form, folder + QStringLiteral("/contactos.png"));
        }
        {
            TFpesquisa form(main.IBODatabase1(), coinKind(), nullptr, &main);
            ok &= save(form, folder + QStringLiteral("/pesquisa.png"));
        }
        {
            TFfiltro form(main.IBODatabase1(), &main);
            ok &= save(form, folder + QStringLiteral("/filtro.png"));
        }
        {
            TFconfig form(main.IBODatabase1(), &main);
            ok &= save(form, folder + QStringLiteral("/configuracoes.png"));
        }
    }
    QDir::setCurrent(previous);
    return ok;
}

/// The look of the printed manual: body text, headings, tables with lines, pictures fitted to the
/// page's width.
void dress(QTextDocument &doc, const std::map<QString, QImage> &images, qreal pageWidth, qreal dotsPerPixel)
{
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10);
    doc.setDefaultFont(body);
    doc.setDefaultStyleSheet(QString());
    for (const auto &[name, image] : images) {
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Pictures no wider than the text, and never enlarged.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            QTextImageFormat image = format.toImageFormat();
            const auto found = images.find(image.name());
            if (found == images.end())
                continue;
            const QSizeF natural = found->second.size();
            const qreal width = std::min(pageWidth * 0.92, natural.width() * dotsPerPixel);
            // The text layer reads picture sizes as pixels of a 96 dpi screen and scales them to the device.
            const qreal perScreenPixel = dotsPerPixel * 110.0 / 96.0; // device dots per 96-dpi pixel
            image.setWidth(width / perScreenPixel);
            image.setHeight(natural.height() * width / natural.width() / perScreenPixel);
            QTextCursor c(&doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
        // Headings in the program's colour.
        const int level = block.blockFormat().headingLevel();
        if (level > 0) {
            QTextCursor c(block);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat heading;
            heading.setForeground(QColor(0, 120, 160));
            c.mergeCharFormat(heading);
            c.clearSelection();
            QTextBlockFormat spacing = block.blockFormat();
            spacing.setTopMargin(level == 1 ? 18 : 10);
            spacing.setBottomMargin(6);
            if (level == 1 && block.position() > 0)
                spacing.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(spacing);
        }
    }
    // Tables with thin lines and some room in the cells.
    QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    for (int i = 0; i < frames.size(); ++i) {
        QTextFrame *frame = frames.at(i);
        frames.append(frame->childFrames());
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(0.5);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            format.setCellPadding(3);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talerium"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: talerium-manual MANUAL.md OUTPUT.pdf [PAGES-FOLDER]\n");
        return 2;
    }
    setMessages(std::make_unique<Answering>());

    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "talerium-manual: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    QTemporaryDir screens;
    try {
        if (!drawScreens(screens.path()))
            return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "talerium-manual: the screens could not be drawn: %s\n", e.what());
        return 1;
    }
    std::map<QString, QImage> images;
    const QRegularExpression reference(QStringLiteral(R"(!\[[^\]]*\]\((ecras/[^)]+)\))"));
    for (auto it = reference.globalMatch(markdown); it.hasNext();) {
        const QString name = it.next().captured(1);
        QImage image(screens.filePath(name.mid(6)));
        if (image.isNull()) {
            std::fprintf(stderr, "talerium-manual: no screen %s\n", qPrintable(name));
            return 1;
        }
        images[name] = image;
    }

    QPdfWriter pdf(args.at(2));
    pdf.setTitle(QStringLiteral("Talerium — Manual do utilizador"));
    pdf.setCreator(QStringLiteral("talerium-manual"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter);
    pdf.setResolution(300);

    // Laid out directly in the PDF's own units (300 dots an inch): the text area of a page less a
    // line for the page number.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    doc.setDocumentMargin(0);
    const qreal footer = 0.4 * pdf.resolution(); // 1 cm
    const QSizeF page(pdf.width(), pdf.height() - footer);
    // A screen picture at the size it has on a 110 dpi screen, or the page's width when larger.
    dress(doc, images, page.width(), pdf.resolution() / 110.0);
    doc.setPageSize(page); // after the formats are final: the whole text is laid out again
    const int pages = doc.pageCount();

    QFont numbers(QStringLiteral("DejaVu Sans"));
    numbers.setPointSizeF(8);
    auto drawPage = [&](QPainter &painter, int p) {
        painter.save();
        painter.translate(0, -p * page.height());
        doc.drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height()));
        painter.restore();
        painter.setFont(numbers);
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Talerium — %1").arg(p + 1));
    };
    {
        QPainter painter(&pdf);
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                pdf.newPage();
            drawPage(painter, p);
        }
    }
    std::printf("talerium-manual: %s, %d pages\n", qPrintable(args.at(2)), pages);

    if (args.size() > 3) {
        // Each page as the PDF has it, margins included, at 100 dots an inch.
        QDir().mkpath(args.at(3));
        const QRect full = pdf.pageLayout().fullRectPixels(pdf.resolution());
        const QRect text = pdf.pageLayout().paintRectPixels(pdf.resolution());
        for (int p = 0; p < pages; ++p) {
            QImage image(full.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.translate(text.topLeft());
                drawPage(painter, p);
            }
            image.scaledToWidth(full.width() / 3, Qt::SmoothTransformation)
                .save(QDir(args.at(3)).filePath(QStringLiteral("page-%1.png").arg(p + 1, 2, 10, QLatin1Char('0'))));
        }
    }
    return 0;
}
