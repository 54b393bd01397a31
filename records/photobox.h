#pragma once
// The photo boxes of the item forms and the photo store beside the executable: a group box with a
// picture area, its pop-up menu ("Abrir Imagem", "Apagar Imagem") and the double-click that opens
// the stored file in the desktop's viewer.

#include "data/photos/photolocator.h"

#include <QGroupBox>
#include <QImage>

#include <functional>

class QAction;
class QMenu;

namespace tal {

/// The photo store: the folder `imagens` beside the executable, or in the collector's data folder
/// for an installed program (programDataFolder()).
QString photoStoreFolder();
/// The name a chosen file gets in the photo store: the item's number, the side code ("MF", "MV",
/// "NF", "NV") and the chosen file's own extension, dot and letter case kept (none when it has none).
QString photoFileName(int number, const QString &sideCode, const QString &chosenFile);
/// The picture dialog's file types: every picture format this platform can show, together and one by one.
QString pictureDialogFilter();

/// The picture area: the photo scaled up or down to fit, proportions kept, centred; empty when
/// there is no picture.
class PhotoView : public QWidget {
    Q_OBJECT
public:
    explicit PhotoView(QWidget *parent = nullptr);
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);

signals:
    /// A double-click, or Enter while the picture has the focus: open the stored file.
    void doubleClicked();
    /// The context-menu key or Shift+F10 while the picture has the focus.
    void menuKeyPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    /// Enter opens; the context-menu key and Shift+F10 ask for the menu, as the right button does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QImage picture_;
};

/// Names of one photo box's parts, as the form knows them.
struct PhotoBoxNames {
    QString box;     ///< the group box (`cxGroupBox1`)
    QString picture; ///< the picture area (`Image2`)
    QString menu;    ///< the pop-up menu (`PopupMenu1`)
    QString choose;  ///< "Abrir Imagem" (`AbrirImagem1`)
    QString forget;  ///< "Apagar Imagem" (`ApagarImagem1`)
};

class PhotoBox : public QGroupBox {
    Q_OBJECT
public:
    PhotoBox(const QString &caption, const PhotoBoxNames &names, QSize boxSize, QSize pictureSize,
             QWidget *parent = nullptr);

    PhotoView *view() const { return view_; }
    QAction *chooseAction() const { return choose_; }
    QAction *forgetAction() const { return forget_; }
    QMenu *menu() const { return menu_; }

    /// How the box finds the picture of a stored path; unset, only a file at the path itself shows.
    using Finder = std::function<photos::PhotoLocator::Found(const QString &storedPath)>;
    void setFinder(Finder finder) { finder_ = std::move(finder); }

    /// Shows the photo of the stored `path`, or an empty box when it is nowhere or is no picture.
    /// Looks for it again only when `reread` is set or the path differs from the one shown.
    void display(const QString &path, bool reread);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placePicture();

    PhotoView *view_;
    QMenu *menu_;
    QAction *choose_;
    QAction *forget_;
    Finder finder_;
    QString shown_;
    bool shownOnce_ = false;
};

} // namespace tal
