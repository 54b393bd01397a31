#pragma once
// The picture dialog: a file-open dialog in Portuguese with a preview of the selected picture
// beside the list of files.

#include <QFileDialog>
#include <QImage>

class QLabel;

namespace tal {

class PictureDialog : public QFileDialog {
    Q_OBJECT
public:
    /// The size of the preview area.
    static constexpr QSize kPreviewSize{220, 220};

    /// `filter`: the picture types, entries separated by ";;" (the first is selected). An empty
    /// caption leaves the dialog's own title; the folder is the dialog's own starting one.
    PictureDialog(QWidget *parent, const QString &caption, const QString &filter);

    /// The picture the preview shows (scaled to fit its area, proportions kept); null when the
    /// selected file is no picture or nothing is selected.
    QImage previewImage() const { return preview_; }
    /// The preview area (`Preview`).
    QLabel *previewArea() const { return area_; }

private:
    void showPreview(const QString &path);

    QLabel *area_;
    QLabel *caption_;
    QImage preview_;
};

} // namespace tal
