#pragma once
// The configuration form: a small side bar in front of two pages, the user accounts and the
// lookup tables.

#include "ui/formkit/recordform.h"

#include <functional>

class QStackedWidget;
class QToolButton;

namespace tal {

class UsersPage;
class TablesPage;

/// Fconfig: opened modally from the main side bar and from the item forms' "Configurações".
class TFconfig : public RecordForm {
    Q_OBJECT
public:
    TFconfig(db::Connection &connection, QWidget *parent = nullptr);
    ~TFconfig() override;

    /// Runs after every save of a user: whoever opened the form re-reads the login list.
    std::function<void()> userListChanged;

    UsersPage &usersPage() const { return *cxTabSheet1_; }
    TablesPage &tablesPage() const { return *cxTabSheet3_; }

    /// The opening: the users page, its users (the first one current), then the table list.
    void FormShow() override;
    /// Shows the page whose index is the item's tag (0 users, 1 tables); nothing else changes.
    void Barra_menusItemClick(int tag);

private:
    void buildScreen();

    QStackedWidget *cxPageControl1_ = nullptr;
    UsersPage *cxTabSheet1_ = nullptr;
    TablesPage *cxTabSheet3_ = nullptr;
};

} // namespace tal
