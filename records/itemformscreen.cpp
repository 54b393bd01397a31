// The item form's screen, built from its kind's layout: the banner, the rows of fields with the
// photos beside them, the notes, the main bar, and the history under its title with its own bar.
#include "records/itemform.h"

#include "records/historygrid.h"
#include "records/itemimport.h"
#include "records/photobox.h"
#include "ui/look/artwork.h"
#include "ui/look/colours.h"
#include "ui/look/editstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tal {

namespace {

// One pixel-sized font for the row labels and the notes caption, and the same font that
// buildFields measures, so the label column it computes fits the labels as drawn.
QFont labelFont()
{
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    return f;
}

} // namespace

// Lays out one control row as a widget parented to the form: each field gets its label or a small
// gap, then an editor bound to the main query. Each editor is appended to focusOrder in row order.
// The first label is held at labelWidth so the first editors of all rows start at the same x.
QWidget *ItemForm::buildRow(const std::vector<ItemField> &row, int labelWidth, QList<QWidget *> &focusOrder)
{
    auto *line = new QWidget(this);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The first group (a labelled editor and the unlabelled ones after it) lines up under the
    // rows above; the later groups close up to the right.
    bool firstGroup = true;
    QString caption; // an unlabelled editor goes by the label before it in messages
    for (size_t i = 0; i < row.size(); ++i) {
        const ItemField &f = row[i];
        // In the coin's "Cod. Pessoal" row, the unlabelled number editor joins the first group
        // after a 2 px gap. "Cod. Universal" then opens the second group, so the one stretch goes
        // before it and pushes it to the right.
        if (i > 0 && !f.label.isEmpty()) {
            if (firstGroup)
                layout->addStretch(1);
            firstGroup = false;
            layout->addSpacing(6);
        }
        // The first field always gets a label, even an empty one, so the fixed-width column is
        // kept on every row.
        if (i == 0 || !f.label.isEmpty()) {
            auto *label = new QLabel(f.label, line);
            label->setFont(labelFont());
            if (i == 0)
                label->setFixedWidth(labelWidth);
            layout->addWidget(label);
            layout->addSpacing(3);
        } else {
            layout->addSpacing(2);
        }
        if (!f.label.isEmpty())
            caption = f.label;
        // The caption is registered per column before the editor exists, so a field without its
        // own label still has one.
        main_->setCaption(f.field, caption);
        QWidget *editor = nullptr;
        if (!f.lookup.isEmpty()) {
            // The lookup query is dereferenced, so every lookup name used in the rows must resolve
            // to an open query.
            editor = new BoundLookupBox(*main_, f.field, *lookupQuery(f.lookup), line);
        } else {
            auto *text = new BoundLineEdit(*main_, f.field, line);
            // Read-only fields, such as the key and the personal number, stay read-only whatever
            // state the record is in.
            text->setAlwaysReadOnly(f.readOnly);
            editor = text;
        }
        editor->setObjectName(f.objectName);
        editor->setFixedWidth(f.width);
        layout->addWidget(editor);
        focusOrder << editor;
    }
    // A row with a single group gets a trailing stretch instead, so its editors stay at their
    // fixed widths on the left.
    if (firstGroup)
        layout->addStretch(1);
    return line;
}

// The builders run in this order because their parts feed each other. Upper rows, photos, lower
// rows and memo enter focusOrder and itemParts before the main bar reads itemParts for its
// shortcut scopes. The grid and history bar come last. The builders also set mainBar_, grid_ and
// historyBar_, which the page layout below needs.
void ItemForm::buildScreen()
{
    ScreenParts parts;
    QWidget *banner = buildBanner();
    QLayout *fields = buildFields(parts);
    buildMainBar(parts);
    QWidget *title = buildHistory(parts);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(banner);
    page->addLayout(fields, 1);
    page->addWidget(mainBar_);
    page->addWidget(title);
    page->addWidget(grid_);
    page->addWidget(historyBar_);

    applyEditStyle(this);
    // Chains each widget to the next in build order; with fewer than two entries no tab order is
    // set.
    for (qsizetype i = 1; i < parts.focusOrder.size(); ++i)
        setTabOrder(parts.focusOrder[i - 1], parts.focusOrder[i]);
    // The size comes from the kind's sheet: 914×620 for coins, 914×628 for banknotes.
    setFixedSize(kind_.screen.clientSize);
}

// A 64 px white strip holding the kind's banner artwork at 600×64 on the left, with a stretch
// after it.
QWidget *ItemForm::buildBanner()
{
    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(64);
    panel1->setAutoFillBackground(true);
    // Auto-fill plus a white Window colour is what paints the strip's background.
    QPalette white = panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel1->setPalette(white);
    auto *image1 = new QLabel(panel1);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(artwork(kind_.screen.banner, QSize(600, 64)));
    auto *bannerLayout = new QHBoxLayout(panel1);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->addWidget(image1);
    bannerLayout->addStretch(1);
    return panel1;
}

QLayout *ItemForm::buildFields(ScreenParts &parts)
{
    const QFontMetrics metrics(labelFont());
    // One column for the first label of every row, so that the first editors line up.
    int labelColumn = 0;
    const ItemScreen &screen = kind_.screen;
    for (const auto &row : screen.rows)
        labelColumn = std::max(labelColumn, metrics.horizontalAdvance(row.front().label) + 2);

    // The item's fields, the photos beside the first rows.
    const size_t beside = size_t(screen.rowsBesidePhotos);
    auto *upperRows = new QVBoxLayout;
    // Stacked photos (banknote) take 8 px between rows, side-by-side photos (coin) 7 px; the lower
    // rows copy this below.
    upperRows->setSpacing(screen.photoArrangement == Qt::Vertical ? 8 : 7);
    for (size_t r = 0; r < beside; ++r)
        upperRows->addWidget(parts.itemParts.emplace_back(buildRow(screen.rows[r], labelColumn, parts.focusOrder)));
    upperRows->addStretch(1);

    auto *upper = new QHBoxLayout;
    upper->setSpacing(6);
    upper->addLayout(upperRows, 1);
    upper->addLayout(buildPhotos(parts));

    auto *lowerRows = new QVBoxLayout;
    lowerRows->setSpacing(upperRows->spacing());
    for (size_t r = beside; r < screen.rows.size(); ++r)
        lowerRows->addWidget(parts.itemParts.emplace_back(buildRow(screen.rows[r], labelColumn, parts.focusOrder)));

    // The notes' caption follows the last row: beside the photos when every row stands there
    // (the banknote's stacked photos take all the height above the memo).
    auto *notesLabel = new QLabel(QStringLiteral("Observações"), this);
    notesLabel->setFont(labelFont());
    // For the banknote all 8 of its 8 rows stand beside the photos, so lowerRows is empty. The
    // caption then lands after upperRows' stretch, at the bottom of that column, just above the
    // memo.
    if (lowerRows->isEmpty())
        upperRows->addWidget(notesLabel);
    else
        lowerRows->addWidget(notesLabel);
    auto *memo = new BoundMemo(*main_, QStringLiteral("OBS"), this);
    main_->setCaption(QStringLiteral("OBS"), notesLabel->text());
    memo->setObjectName(QStringLiteral("cxMemo1"));
    // The memo width comes from the kind (894 for coins, 901 for banknotes); its height is fixed
    // at 70.
    memo->setFixedSize(screen.memoWidth, 70);
    parts.focusOrder << memo;
    parts.itemParts << memo;

    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 4, 6, 2);
    body->setSpacing(3);
    body->addLayout(upper);
    body->addLayout(lowerRows);
    body->addWidget(memo);
    body->addStretch(1);
    return body;
}

// Builds the front and back photo boxes with the kind's sizes and connects their menu actions and
// double-clicks to the form's handlers.
QLayout *ItemForm::buildPhotos(ScreenParts &parts)
{
    front_ = new PhotoBox(QStringLiteral("  Foto  Frente   "),
                          {QStringLiteral("cxGroupBox1"), QStringLiteral("Image2"), QStringLiteral("PopupMenu1"),
                           QStringLiteral("AbrirImagem1"), QStringLiteral("ApagarImagem1")},
                          kind_.screen.photoBox, kind_.screen.frontPicture, this);
    back_ = new PhotoBox(QStringLiteral("  Foto Verso   "),
                         {QStringLiteral("cxGroupBox2"), QStringLiteral("Image3"), QStringLiteral("PopupMenu2"),
                          QStringLiteral("MenuItem11"), QStringLiteral("MenuItem22")},
                         kind_.screen.photoBox, kind_.screen.backPicture, this);
    connect(front_->chooseAction(), &QAction::triggered, this, &ItemForm::AbrirImagem1Click);
    connect(front_->forgetAction(), &QAction::triggered, this, &ItemForm::ApagarImagem1Click);
    connect(back_->chooseAction(), &QAction::triggered, this, &ItemForm::MenuItem11Click);
    connect(back_->forgetAction(), &QAction::triggered, this, &ItemForm::MenuItem22Click);
    connect(front_->view(), &PhotoView::doubleClicked, this, &ItemForm::Image2DblClick);
    connect(back_->view(), &PhotoView::doubleClicked, this, &ItemForm::Image3DblClick);
    // Tab reaches the photos after the rows beside them; Enter passes over them on its way through
    // the fields, and on a focused photo opens it.
    for (PhotoBox *box : {front_, back_}) {
        parts.focusOrder << box->view();
        keepEnterIn(box->view());
        skipOnEnter(box->view());
        parts.itemParts << box;
    }
    // Coins set their photos side by side with 6 px between them; banknotes stack them with no
    // spacing.
    const bool sideBySide = kind_.screen.photoArrangement == Qt::Horizontal;
    QBoxLayout *photos =
        sideBySide ? static_cast<QBoxLayout *>(new QHBoxLayout) : static_cast<QBoxLayout *>(new QVBoxLayout);
    photos->setSpacing(sideBySide ? 6 : 0); // stacked, the captions keep them apart
    photos->addWidget(front_);
    photos->addWidget(back_);
    photos->addStretch(1);
    return photos;
}

void ItemForm::buildMainBar(ScreenParts &parts)
{
    // The record bar of the item, then the three areas it opens.
    mainBar_ = new RecordBar(*main_,
                             {QStringLiteral("Panel34"),
                              {QStringLiteral("cxButton1"), QStringLiteral("cxButton2"), QStringLiteral("cxButton3"),
                               QStringLiteral("cxButton4"), QStringLiteral("cxButton5"), QStringLiteral("cxButton6"),
                               QStringLiteral("cxButton7"), QStringLiteral("cxButton9"), QStringLiteral("cxButton8")},
                              MessageRequest::Kind::Warning},
                             this);
    mainBar_->beforeDelete = [this] { return mayDeleteItem(); };
    QList<QWidget *> mainButtons;
    // The nine standard buttons, in the order of their enum values 0 to 8, then the form's four
    // extra buttons, all in tab order.
    for (int b = 0; b < 9; ++b)
        mainButtons << mainBar_->button(RecordBar::Button(b));
    mainButtons << mainBar_->addButton(QStringLiteral("cxButton10"), QStringLiteral("Pesquisa"),
                                       [this] { cxButton10Click(); });
    mainButtons << mainBar_->addButton(QStringLiteral("cxButton21"), QStringLiteral("Configurações"),
                                       [this] { cxButton21Click(); });
    mainButtons << mainBar_->addButton(QStringLiteral("cxButton22"), QStringLiteral("Filtro de Dados"),
                                       [this] { cxButton22Click(); });
    mainButtons << mainBar_->addButton(QStringLiteral("btImportar"), QStringLiteral("Importar…"),
                                       [this] { importInto(*this, main_->connection()); });
    mainBar_->setFixedHeight(33);
    mainBar_->layout()->setContentsMargins(4, 3, 4, 3);
    parts.focusOrder << mainButtons;
    parts.itemParts << mainBar_;
    // The bar was added to itemParts on the line above, so its own shortcuts also work while it
    // has focus, alongside the rows, photos and memo.
    mainBar_->setShortcutScopes(parts.itemParts);
}

// Twelve history columns. Date, money and quantity columns carry no lookup (nullptr). Location and
// the three currency columns take their names from the kind, giving captions such as "Localização
// Moeda".
std::vector<GridColumn> ItemForm::historyColumns() const
{
    // The same columns for both kinds but for the storage location and the three currencies.
    const auto list = [this](const char *name) { return lookupQuery(QString::fromLatin1(name)); };
    return {
        {QStringLiteral("LOCAL_AQUISICAO"), QStringLiteral("Local Aquisição"), GridColumn::Kind::Text,
         list("Qlocal_aquisicao"), 112},
        {QStringLiteral("DATA_AQUISICAO"), QStringLiteral("Data Aquisição"), GridColumn::Kind::Date, nullptr, 76},
        {QStringLiteral("COD_SITUACAO"), QStringLiteral("Situação"), GridColumn::Kind::Text, list("Qsituacao"), 91},
        {kind_.data.location, QStringLiteral("Localização ") + kind_.screen.noun, GridColumn::Kind::Text,
         list("Qlocalizacao"), 102},
        {QStringLiteral("VALOR_COMPRA"), QStringLiteral("Valor Compra"), GridColumn::Kind::Money, nullptr, 79},
        {kind_.data.currencies[0], QStringLiteral("Moeda"), GridColumn::Kind::Text, list("Qmoeda_utilizada"), 51},
        {QStringLiteral("VALOR_VENDA"), QStringLiteral("Valor Venda"), GridColumn::Kind::Money, nullptr, 79},
        {kind_.data.currencies[1], QStringLiteral("Moeda"), GridColumn::Kind::Text, list("Qmoeda_utilizada"), 51},
        {QStringLiteral("VALOR_COMERCIAL"), QStringLiteral("Valor Colecção"), GridColumn::Kind::Money, nullptr, 79},
        {kind_.data.currencies[2], QStringLiteral("Moeda"), GridColumn::Kind::Text, list("Qmoeda_utilizada"), 51},
        {QStringLiteral("QTD"), QStringLiteral("Qtd"), GridColumn::Kind::Integer, nullptr, 38},
        {QStringLiteral("COD_ESTADO"), QStringLiteral("Estado"), GridColumn::Kind::Text, list("Qestado"), 94},
    };
}

// Returns only the title. grid_ and historyBar_ are kept in members, which buildScreen places
// under it.
QWidget *ItemForm::buildHistory(ScreenParts &parts)
{
    // Section title, history grid and its bar.
    auto *title = new QLabel(QStringLiteral("Dados da ") + kind_.screen.noun, this);
    title->setObjectName(QStringLiteral("LabelSeccao"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(19);
    title->setFont(titleFont);
    title->setFixedHeight(29);
    title->setContentsMargins(8, 0, 0, 0);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, look::kAccent);
    title->setPalette(titlePalette);

    grid_ = new HistoryGrid(*history_, historyColumns(), QStringLiteral("VALOR_COMERCIAL"), this);
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    grid_->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid_->setFixedHeight(153);
    keepEnterIn(grid_->view()); // inside the grid Enter goes from cell to cell
    parts.focusOrder << grid_->view();

    historyBar_ =
        new RecordBar(*history_,
                      {QStringLiteral("Panel48"),
                       {QStringLiteral("cxButton12"), QStringLiteral("cxButton13"), QStringLiteral("cxButton14"),
                        QStringLiteral("cxButton15"), QStringLiteral("cxButton16"), QStringLiteral("cxButton20"),
                        QStringLiteral("cxButton17"), QStringLiteral("cxButton19"), QStringLiteral("cxButton18")},
                       MessageRequest::Kind::Warning},
                      this);
    historyBar_->setFixedHeight(30);
    historyBar_->layout()->setContentsMargins(4, 1, 4, 2);
    // The history bar's shortcuts are limited to the grid and the bar itself, apart from the main
    // bar's scopes.
    historyBar_->setShortcutScopes({grid_, historyBar_});
    // The history buttons end the tab order, after the grid.
    for (int b = 0; b < 9; ++b)
        parts.focusOrder << historyBar_->button(RecordBar::Button(b));
    return title;
}

} // namespace tal
