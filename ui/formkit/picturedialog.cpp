/*
 * Builds a file-open dialog for one existing picture, with a side panel holding a fixed-size
 * preview and a caption, refreshed whenever the current file changes. showPreview decodes the file
 * already scaled to fit the area, keeps the result in preview_ for previewImage, and shows the
 * file's stored size beneath it.
 */
#include "ui/formkit/picturedialog.h"
#include "ui/look/colours.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace tal {

PictureDialog::PictureDialog(QWidget *parent, const QString &caption, const QString &filter)
    : QFileDialog(parent, caption), area_(new QLabel), caption_(new QLabel)
{
    setObjectName(QStringLiteral("OpenPictureDialog1"));
    // The platform's own dialog has no room for a preview: Qt's dialog is used everywhere.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    // SkipEmptyParts drops empty entries, so a trailing ";;" adds no blank filter.
    setNameFilters(filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    setLabelText(QFileDialog::FileName, QStringLiteral("Nome do ficheiro:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("Tipo de ficheiro:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));

    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("PreviewPanel"));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(6, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Pré-visualização"), side);
    column->addWidget(title);
    area_->setParent(side);
    area_->setObjectName(QStringLiteral("Preview"));
    area_->setFixedSize(kPreviewSize);
    area_->setAlignment(Qt::AlignCenter);
    area_->setFrameShape(QFrame::Box);
    area_->setStyleSheet(
        look::styleSheet(QStringLiteral("QLabel#Preview { background: white; border: 1px solid @accent; }")));
    column->addWidget(area_);
    caption_->setParent(side);
    caption_->setObjectName(QStringLiteral("PreviewCaption"));
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption_->setFixedWidth(kPreviewSize.width());
    caption_->setWordWrap(true);
    column->addWidget(caption_);
    column->addStretch(1);
    // Beside the list: a new column right of the dialog's grid, across all its rows.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1);
    resize(940, 460);

    connect(this, &QFileDialog::currentChanged, this, &PictureDialog::showPreview);
    // Called once with no path, so the area starts blank.
    showPreview(QString());
}

void PictureDialog::showPreview(const QString &path)
{
    preview_ = QImage();
    QSize stored;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        stored = reader.size();
        // Decoded straight at the size the area shows, proportions kept: a camera's photo stays quick.
        const QSize room = kPreviewSize - QSize(4, 4);
        if (stored.isValid() && (stored.width() > room.width() || stored.height() > room.height()))
            reader.setScaledSize(stored.scaled(room, Qt::KeepAspectRatio));
        preview_ = reader.read();
        // A second scaling for a reader that ignored the scaled size or gave no size beforehand.
        if (!preview_.isNull() && (preview_.width() > room.width() || preview_.height() > room.height()))
            preview_ = preview_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (preview_.isNull()) {
        area_->setPixmap(QPixmap());
        // An empty path or a folder leaves the area blank; a file that did not decode says there
        // is no preview.
        area_->setText(path.isEmpty() || QFileInfo(path).isDir() ? QString() : QStringLiteral("Sem pré-visualização"));
        caption_->clear();
        return;
    }
    area_->setPixmap(QPixmap::fromImage(preview_));
    // The caption gives the size read before scaling, such as "4000 × 3000", not the size of the
    // preview.
    caption_->setText(stored.isValid() ? QStringLiteral("%1 × %2").arg(stored.width()).arg(stored.height())
                                       : QString());
}

} // namespace tal
