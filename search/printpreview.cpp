/*
 * Shows the report one page at a time as an image in a modal dialog, and prints it. Pages are
 * chosen with buttons, the page box and keys; the scale either follows the window's width (zoom_
 * 0) or is a fixed factor set by the zoom buttons. The printer takes the stored paper when the
 * dialog is built. Each paper chosen in the page setup or print dialog, which tests can replace
 * through printDialogs(), is stored and laid out again.
 */
#include "printpreview.h"

#include "printout.h"

#include "ui/formkit/guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tal {

PrintDialogs &printDialogs()
{
    // Until a replacement is set here, the Qt dialogs are used.
    static PrintDialogs dialogs;
    return dialogs;
}

namespace {

QPushButton *button(const QString &name, const QString &text, QWidget *parent, QLayout *layout)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter, as after typing a page number, does not press one of
    // these buttons.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

PrintPreview::PrintPreview(FilterPrintout &printout, QWidget *parent) : QDialog(parent), printout_(printout)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Listagem de Filtro de Dados"));
    FilterPrintout::setUpPrinter(printer_);
    printout_.setPaper(printer_.pageLayout());

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(button(QStringLiteral("btPrimeira"), QStringLiteral("Primeira"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::firstPage);
    connect(button(QStringLiteral("btAnterior"), QStringLiteral("Anterior"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::previousPage);
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("sbPagina"));
    // The page changes when typing ends, not at each digit: typing 12 does not first draw page 1.
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    pages_ = new QLabel(this);
    pages_->setObjectName(QStringLiteral("lbPaginas"));
    bar->addWidget(pages_);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) {
        // Ending an edit on the page already shown draws nothing again.
        if (page != page_)
            showPage(page);
    });
    connect(button(QStringLiteral("btSeguinte"), QStringLiteral("Seguinte"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::nextPage);
    connect(button(QStringLiteral("btUltima"), QStringLiteral("Última"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::lastPage);
    bar->addSpacing(12);
    connect(button(QStringLiteral("btMenos"), QStringLiteral("−"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::zoomOut);
    connect(button(QStringLiteral("btMais"), QStringLiteral("+"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::zoomIn);
    connect(button(QStringLiteral("btLargura"), QStringLiteral("Largura da página"), this, bar), &QPushButton::clicked,
            this, &PrintPreview::fitWidth);
    bar->addStretch(1);
    connect(button(QStringLiteral("btPagina"), QStringLiteral("Configurar página…"), this, bar), &QPushButton::clicked,
            this, &PrintPreview::setUpPage);
    connect(button(QStringLiteral("btImprimir"), QStringLiteral("Imprimir…"), this, bar), &QPushButton::clicked, this,
            &PrintPreview::print);
    connect(button(QStringLiteral("btFechar"), QStringLiteral("Fechar"), this, bar), &QPushButton::clicked, this,
            &QDialog::accept);

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("saPagina"));
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area_->setBackgroundRole(QPalette::Dark);
    sheet_ = new QLabel;
    sheet_->setObjectName(QStringLiteral("lbFolha"));
    area_->setWidget(sheet_);
    layout->addWidget(area_, 1);

    const QSize screen = (parent ? parent->screen() : QApplication::primaryScreen())->availableSize();
    // At most 1000 by 900 pixels, and at most 90% of the screen each way.
    resize(std::min(1000, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
    // Not visible yet, so this only sets the page; showEvent draws it at the shown width.
    showPage(1);
}

PrintPreview::~PrintPreview() = default;

int PrintPreview::pageCount() const
{
    return printout_.pageCount();
}

void PrintPreview::showPage(int page)
{
    // pageCount is never below 1, so the range is valid even for an empty listing.
    page_ = std::clamp(page, 1, pageCount());
    {
        // Blocked so that setting the box does not come back through valueChanged; the range is
        // refreshed because a new paper can change the page count.
        const QSignalBlocker quiet(pageBox_);
        pageBox_->setRange(1, pageCount());
        pageBox_->setValue(page_);
    }
    pages_->setText(QStringLiteral("de %1").arg(pageCount()));
    if (isVisible())
        render(); // else when shown, at the width it is shown at
}

void PrintPreview::render()
{
    const double scale =
        zoom_ > 0 ? zoom_ : std::max(0.01, (area_->viewport()->width() - 24) / printout_.pageSize().width());
    QImage image((printout_.pageSize() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    const bool drawn = guard(this, [&] { printout_.drawPage(painter, page_); });
    painter.end();
    // A page that failed part way is shown blank rather than half drawn.
    if (!drawn)
        image.fill(Qt::white);
    image_ = image;
    sheet_->setPixmap(QPixmap::fromImage(image_));
    sheet_->resize(image_.size());
}

void PrintPreview::zoomIn()
{
    // In fit mode the current image's scale is the starting point, so the first step is 1.25 times
    // what is shown.
    zoom_ = (zoom_ > 0 ? zoom_ : image_.width() / printout_.pageSize().width()) * 1.25;
    render();
}

void PrintPreview::zoomOut()
{
    zoom_ = (zoom_ > 0 ? zoom_ : image_.width() / printout_.pageSize().width()) / 1.25;
    render();
}

void PrintPreview::fitWidth()
{
    // Zero means following the viewport's width, which resizeEvent and showEvent keep to.
    zoom_ = 0;
    render();
}

void PrintPreview::paperChosen()
{
    // Stored first, then laid out; showPage keeps the current page within the new count and draws
    // it again.
    FilterPrintout::rememberPaper(printer_);
    printout_.setPaper(printer_.pageLayout());
    showPage(page_);
}

void PrintPreview::setUpPage()
{
    bool chosen = false;
    if (printDialogs().pageSetup) {
        chosen = printDialogs().pageSetup(printer_, this);
    } else {
        QPageSetupDialog dialog(&printer_, this);
        chosen = dialog.exec() == QDialog::Accepted;
    }
    if (chosen)
        paperChosen();
}

void PrintPreview::print()
{
    bool chosen = false;
    if (printDialogs().print) {
        chosen = printDialogs().print(printer_, this);
    } else {
        QPrintDialog dialog(&printer_, this);
        chosen = dialog.exec() == QDialog::Accepted;
    }
    if (!chosen)
        return;
    // The print dialog can change the paper, which is stored and laid out before printing.
    paperChosen();
    // A long listing takes a while: its progress shows, and the collector can stop it.
    QProgressDialog progress(QStringLiteral("A imprimir..."), QStringLiteral("Cancelar"), 0, pageCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    // The progress shows only if printing lasts more than half a second.
    progress.setMinimumDuration(500);
    guard(this, [&] {
        printout_.print(printer_, [&](int page, int pages) {
            progress.setMaximum(pages);
            // The value is the pages drawn so far; a cancel stops print before the next page.
            progress.setValue(page - 1);
            return !progress.wasCanceled();
        });
    });
}

void PrintPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    default:
        break;
    }
    // Other keys, Home and End without Ctrl among them, go to QDialog.
    QDialog::keyPressEvent(event);
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A fixed zoom keeps its scale when the window is resized.
    if (zoom_ <= 0 && isVisible())
        render();
}

void PrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (zoom_ <= 0)
        render(); // the page's width now fits the window as shown
}

} // namespace tal
