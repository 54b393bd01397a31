/*
 * Drives the coin form TFmoeda offscreen and times it. QuietMessages captures every box the form
 * would show, and noBoxes turns any captured text into a failure. check and checkCoin throw when
 * the form stands on the wrong coin, when the history grid lacks its three rows, or when a photo
 * is missing. coldFormPhase times one first open. coinFormPhase times attaching, creating,
 * repeated opens, stepping forwards and back, locating, editing and saving, and recordCount, and
 * puts each figure into the Report under a form.* key. The photo, history and write timings come
 * from hooks added to the form's Qmoeda dataset.
 */
#include "coinformbench.h"

#include "benchsupport.h"

#include "ui/formkit/messages.h"
#include "ui/formkit/serverwait.h"
#include "records/Umoeda.h"
#include "records/photobox.h"

#include <QAbstractButton>
#include <QApplication>

#include <random>
#include <stdexcept>

namespace tal::bench {

namespace {

/// Answers every box with Yes or OK and keeps its text: a box during a timed action is a failure.
class QuietMessages : public Messages {
public:
    // Every text asked about, in order. A phase fails if this list is not empty after an action.
    QStringList shown;
    QMessageBox::StandardButton ask(QWidget *, const MessageRequest &request) override
    {
        shown << request.text;
        // Yes when the box offers it, so confirmations go ahead; otherwise OK.
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    // No file is picked and nothing is opened on the desktop, so neither call blocks the run.
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    void openWithDesktop(const QUrl &) override {}
};

QuietMessages &installQuietMessages()
{
    // setMessages takes ownership of the object. The returned reference lets the phase read shown
    // afterwards.
    auto quiet = std::make_unique<QuietMessages>();
    QuietMessages &ref = *quiet;
    setMessages(std::move(quiet));
    return ref;
}

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("check failed: ") + what);
}

void noBoxes(const QuietMessages &messages)
{
    // All captured texts go into the exception message, joined with " | ".
    if (!messages.shown.isEmpty())
        throw std::runtime_error("the form showed a box: " + messages.shown.join(QLatin1String(" | ")).toStdString());
}

/// Lets the form repaint what changed, as the event loop would before the next click.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void click(QWidget &form, const char *name)
{
    // Buttons are found by object name. A missing one fails with that name as the message.
    auto *button = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    check(button != nullptr, name);
    button->click();
}

bool photosShown(QWidget &form)
{
    auto *front = form.findChild<PhotoView *>(QStringLiteral("Image2"));
    auto *back = form.findChild<PhotoView *>(QStringLiteral("Image3"));
    // True only when both photo views exist and each holds a picture.
    return front && back && !front->picture().isNull() && !back->picture().isNull();
}

void checkCoin(TFmoeda &form, int key)
{
    check(form.Qmoeda().value(QStringLiteral("ID")).toInt() == key, "the form stands on the expected coin");
    Dataset &history = form.Qhistorico_moeda();
    const int link = history.fieldIndex(QStringLiteral("COD_MOEDA"));
    // The fill writes three history rows per coin, and each row must point to this key through
    // COD_MOEDA.
    bool ok = history.rowCount() == 3;
    for (int i = 0; ok && i < history.rowCount(); ++i)
        ok = history.rowAt(i).value(link).toInt() == key;
    check(ok, "the history grid shows the coin's rows");
    check(photosShown(form), "both photos are shown");
}

} // namespace

void coldFormPhase(const QString &path, Report &report)
{
    QuietMessages &messages = installQuietMessages();
    db::Connection connection;
    connection.setDatabase(path);
    installServerWait(connection, nullptr);
    connection.connect();
    std::unique_ptr<TFmoeda> form;
    // The timing covers construction, show and the repaint. The connection was attached before it
    // starts.
    report.put(QStringLiteral("cold.open_ms"), timeMs([&] {
                   form = std::make_unique<TFmoeda>(connection);
                   form->show();
                   settle();
               }));
    noBoxes(messages);
    checkCoin(*form, 1);
}

void coinFormPhase(const QString &path, int n, Report &report)
{
    QuietMessages &messages = installQuietMessages();
    db::Connection connection;
    connection.setDatabase(path);
    installServerWait(connection, nullptr); // calls go through the worker thread, as in the program
    report.put(QStringLiteral("form.attach_ms"), timeMs([&] { connection.connect(); }));
    report.put(QStringLiteral("form.rss_attached_kb"), currentRssKb());

    std::unique_ptr<TFmoeda> form;
    report.put(QStringLiteral("form.create_ms"), timeMs([&] { form = std::make_unique<TFmoeda>(connection); }));
    // Markers around the form's own after-scroll steps: photos (added by the form when it was
    // built), then the history (added when it opens its queries).
    Clock::time_point scrollStart, photosDone;
    double photoMs = 0, historyMs = 0;
    form->Qmoeda().addBeforeScroll([&](Dataset &) { scrollStart = Clock::now(); });
    form->Qmoeda().addAfterScroll([&](Dataset &) {
        photosDone = Clock::now();
        // This hook was registered after the form was built, so it runs after the form's photo
        // step. photoMs therefore spans the scroll up to the photos.
        photoMs = std::chrono::duration<double, std::milli>(photosDone - scrollStart).count();
    });
    // And around the write: after the form's rules, and after the commit and the re-read by key.
    Clock::time_point rulesDone;
    double writeMs = 0;
    form->Qmoeda().addBeforePost([&](Dataset &) { rulesDone = Clock::now(); });
    form->Qmoeda().addAfterPost([&](Dataset &) { writeMs = msSince(rulesDone); });
    form->show();
    settle();
    // Added only after show, by which time the form has added its history step, so this hook runs
    // after that step. Registering it before show would place it ahead of the history.
    form->Qmoeda().addAfterScroll([&](Dataset &) { historyMs = msSince(photosDone); });
    noBoxes(messages);
    checkCoin(*form, 1);

    Samples open;
    // Five opens, each on its own freshly attached connection. Attaching is not timed; creating,
    // showing, repainting, checking and destroying the form are.
    for (int r = 0; r < 5; ++r) {
        db::Connection other;
        other.setDatabase(path);
        installServerWait(other, nullptr);
        other.connect();
        open.add(timeMs([&] {
            TFmoeda another(other);
            another.show();
            settle();
            checkCoin(another, 1);
        }));
    }
    noBoxes(messages);
    report.put(QStringLiteral("form.open"), open);

    // At most 500 steps, and never past the last coin. With n = 300 the form moves 299 times from
    // coin 1 to coin 300, and step i must land on coin 2 + i.
    const int steps = std::min(500, n - 1);
    Samples next, nextHistory, nextPhotos, nextPaint;
    for (int i = 0; i < steps; ++i) {
        double paintMs = 0;
        next.add(timeMs([&] {
            click(*form, "cxButton3");
            paintMs = timeMs([] { settle(); });
        }));
        nextPaint.add(paintMs);
        // historyMs and photoMs hold what the hooks measured during this step's click.
        nextHistory.add(historyMs);
        nextPhotos.add(photoMs);
        checkCoin(*form, 2 + i);
    }
    noBoxes(messages);
    report.put(QStringLiteral("form.next"), next);
    report.put(QStringLiteral("form.next_history"), nextHistory);
    report.put(QStringLiteral("form.next_photos"), nextPhotos);
    report.put(QStringLiteral("form.next_paint"), nextPaint);

    click(*form, "cxButton4");
    settle();
    Samples prior;
    // The check after this loop expects cxButton4 to have left the form on coin n. With n = 1000,
    // 200 steps back end on coin 800.
    const int back = std::min(200, n - 1);
    for (int i = 0; i < back; ++i)
        prior.add(timeMs([&] {
            click(*form, "cxButton2");
            settle();
        }));
    checkCoin(*form, n - back);
    report.put(QStringLiteral("form.prior"), prior);

    // A coin brought up as the quick search does (locate by key), then edited and saved with
    // another personal code, so the personal-number rule has work.
    std::mt19937 random(20240611);
    // The fixed seed gives the same 50 keys on every run, so figures from different runs can be
    // compared.
    std::uniform_int_distribution<int> anyKey(1, n);
    Samples locate, save, write;
    for (int i = 0; i < 50; ++i) {
        const int key = anyKey(random);
        bool found = false;
        locate.add(timeMs([&] {
            found = form->Qmoeda().locate(key);
            settle();
        }));
        check(found, "locate finds the coin");
        // Moves the current code to the next one in 1..20: 6 becomes 7 and 20 becomes 1. For codes
        // 1..20 the save therefore always changes the personal code.
        const int code = (form->Qmoeda().value(QStringLiteral("COD_PESSOAL")).toString().toInt() % 20) + 1;
        // The number the save should assign: one past the highest already used for the new code.
        // It is read before the save, outside the timing.
        const int expected = connection
                                 .scalar(QStringLiteral("select max(num_cod_pessoal) from moeda where cod_pessoal = ?"),
                                         {QString::number(code)})
                                 .toInt() +
                             1; // not timed
        save.add(timeMs([&] {
            click(*form, "cxButton6"); // Editar
            form->Qmoeda().setValue(QStringLiteral("COD_PESSOAL"), QString::number(code));
            click(*form, "cxButton7"); // Guardar
            settle();
        }));
        // writeMs was set by the after-post hook during this save. It spans the time from the end
        // of the form's rules to after the commit and re-read.
        write.add(writeMs);
        noBoxes(messages);
        check(form->Qmoeda().state() == Dataset::State::Browse, "the save ends in browse state");
        check(form->Qmoeda().value(QStringLiteral("NUM_COD_PESSOAL")).toInt() == expected,
              "the save gives the next personal number");
        checkCoin(*form, key);
    }
    report.put(QStringLiteral("form.locate"), locate);
    report.put(QStringLiteral("form.save"), save);
    report.put(QStringLiteral("form.save_write"), write);

    Samples count;
    int counted = 0;
    for (int i = 0; i < 3; ++i)
        count.add(timeMs([&] { counted = form->Qmoeda().recordCount(); }));
    // The saves add no coins, so the count must still equal n exactly.
    check(counted == n, "recordCount is exact");
    report.put(QStringLiteral("form.count"), count);
    report.put(QStringLiteral("form.peak_kb"), peakRssKb());
}

} // namespace tal::bench
