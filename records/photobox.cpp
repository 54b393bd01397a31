#include "photobox.h"
#include "ui/look/colours.h"

#include "ui/formkit/messages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>

namespace tal {

QString photoStoreFolder()
{
    return programDataFolder() + QStringLiteral("/imagens");
}

QString photoFileName(int number, const QString &sideCode, const QString &chosenFile)
{
    const QString name = QFileInfo(chosenFile).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return QString::number(number) + sideCode + (dot < 0 ? QString() : name.mid(dot));
}

QString pictureDialogFilter()
{
    // One entry per format, its spellings together ("jpeg" and "jpg" are one format).
    static const std::map<QString, QString> aliases{{QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                                    {QStringLiteral("tif"), QStringLiteral("tiff")},
                                                    {QStringLiteral("svgz"), QStringLiteral("svg")}};
    std::map<QString, QStringList> formats;
    QStringList all;
    const auto supported = QImageReader::supportedImageFormats();
    for (const QByteArray &f : supported) {
        const QString ext = QString::fromLatin1(f).toLower();
        const auto alias = aliases.find(ext);
        formats[alias == aliases.end() ? ext : alias->second] << QStringLiteral("*.") + ext;
        all << QStringLiteral("*.") + ext;
    }
    QStringList entries{QStringLiteral("Todas as imagens (") + all.join(QLatin1Char(' ')) + QLatin1Char(')')};
    for (const auto &[name, patterns] : formats)
        entries << name.toUpper() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

// --- PhotoView ------------------------------------------------------------------------------

namespace {

} // namespace

PhotoView::PhotoView(QWidget *parent) : QWidget(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setPicture(QImage());
}

void PhotoView::setPicture(const QImage &picture)
{
    picture_ = picture;
    setToolTip(picture_.isNull()
                   ? QStringLiteral("Sem imagem. Para juntar uma: \"Editar\" (ou \"Novo\"), depois \"Abrir Imagem\" "
                                    "no menu desta fotografia (botão direito do rato, tecla de menu ou Shift+F10).")
                   : QStringLiteral("Duplo clique ou Enter abre a imagem; o menu (botão direito do rato, tecla de "
                                    "menu ou Shift+F10) troca-a ou apaga-a."));
    update();
}

void PhotoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!picture_.isNull()) {
        QSizeF drawn = picture_.size();
        drawn.scale(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0), drawn);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    }
    if (hasFocus()) { // the focus frame, over the picture's edge
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setPen(QPen(look::kAccent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PhotoView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit doubleClicked();
        return;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        emit menuKeyPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void PhotoView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PhotoView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

// --- PhotoBox -------------------------------------------------------------------------------

PhotoBox::PhotoBox(const QString &caption, const PhotoBoxNames &names, QSize boxSize, QSize pictureSize,
                   QWidget *parent)
    : QGroupBox(caption, parent), view_(new PhotoView(this)), menu_(new QMenu(this))
{
    setObjectName(names.box);
    setFixedSize(boxSize);
    view_->setObjectName(names.picture);
    view_->setFixedSize(pictureSize);
    menu_->setObjectName(names.menu);
    choose_ = menu_->addAction(QStringLiteral("Abrir Imagem"));
    choose_->setObjectName(names.choose);
    forget_ = menu_->addAction(QStringLiteral("Apagar Imagem"));
    forget_->setObjectName(names.forget);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(view_->mapToGlobal(at)); });
    connect(view_, &PhotoView::menuKeyPressed, this, [this] {
        // Over the middle of the picture, the first entry ready for Enter.
        menu_->popup(view_->mapToGlobal(view_->rect().center()));
        menu_->setActiveAction(choose_);
    });

    // The caption sits on the frame's top line, so that the picture area fits below it inside
    // the frame, even in the banknote's low boxes.
    setStyleSheet(look::styleSheet(
        QStringLiteral("QGroupBox { background-color: white; border: 1px solid @accent; margin-top: 6px;"
                       " font-family: Verdana; font-size: 11px; color: @text; }\n"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
                       " padding: 0px; background-color: white; }")));
    placePicture();
}

void PhotoBox::placePicture()
{
    ensurePolished();
    // Centred across; down, centred between the caption and the bottom line.
    const int top = fontMetrics().height();
    const int room = height() - 1 - top;
    view_->move((width() - view_->width()) / 2, top + std::max(0, (room - view_->height()) / 2));
}

void PhotoBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    placePicture();
}

void PhotoBox::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placePicture();
}

void PhotoBox::display(const QString &path, bool reread)
{
    if (!reread && shownOnce_ && path == shown_)
        return;
    shown_ = path;
    shownOnce_ = true;
    // Nowhere, an empty path or a file that is no picture all show an empty box.
    photos::PhotoLocator::Found found;
    if (!path.isEmpty() && finder_)
        found = finder_(path);
    else if (!path.isEmpty() && QFileInfo(path).isFile())
        found.file = path;
    QBuffer copy(&found.picture);
    QImageReader reader;
    if (!found.file.isEmpty())
        reader.setFileName(found.file);
    else if (!found.picture.isEmpty())
        reader.setDevice(&copy); // the catalogue's copy, which the photo store could not take
    else
        return view_->setPicture(QImage());
    reader.setAutoTransform(true);
    // Keep only what the area can show: a camera's photo need not be decoded or kept whole.
    // Decoding straight at that size is several times faster than decoding, then scaling.
    QSize fit = view_->size() * view_->devicePixelRatio() * 2;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        fit.transpose(); // the file is stored turned; it is scaled before it is turned
    const QSize stored = reader.size();
    if (stored.isValid() && (stored.width() > fit.width() || stored.height() > fit.height()))
        reader.setScaledSize(stored.scaled(fit, Qt::KeepAspectRatio));
    view_->setPicture(reader.read());
}

} // namespace tal
