#pragma once
// The print preview of the data filter's printout: one page on screen at a time, drawn when it is
// shown, so the preview of a million-item listing opens at once and any page comes up as quickly
// as the first. From it the collector chooses the paper and prints.

#include <QDialog>
#include <QPrinter>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace tal {

class FilterPrintout;

/// The dialogs the preview asks through: the print dialog (printer, paper, pages) and the page
/// set-up (paper). Each returns false when cancelled; unset, the platform's own. Tests answer them.
struct PrintDialogs {
    std::function<bool(QPrinter &, QWidget *)> print;
    std::function<bool(QPrinter &, QWidget *)> pageSetup;
};
PrintDialogs &printDialogs();

class PrintPreview : public QDialog {
    Q_OBJECT
public:
    PrintPreview(FilterPrintout &printout, QWidget *parent = nullptr);
    ~PrintPreview() override;

    int currentPage() const { return page_; }
    int pageCount() const;
    /// Shows page `page` (from 1; kept within the pages there are).
    void showPage(int page);
    /// The page on screen, as drawn.
    const QImage &pageImage() const { return image_; }

    void firstPage() { showPage(1); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount()); }
    void zoomIn();
    void zoomOut();
    void fitWidth();
    /// "Configurar página…": the paper, kept as the collector's choice; the pages follow it.
    void setUpPage();
    /// "Imprimir…": the print dialog, then every page on the printer chosen, on its paper.
    void print();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paperChosen();
    void render();

    FilterPrintout &printout_;
    QPrinter printer_{QPrinter::HighResolution};
    int page_ = 1;
    double zoom_ = 0; // screen pixels per report unit; 0: the page's width fits the window
    QImage image_;
    QScrollArea *area_;
    QLabel *sheet_;
    QSpinBox *pageBox_;
    QLabel *pages_;
};

} // namespace tal
