#pragma once
// Page 0: the five big buttons. A presentation clicker's forward keys do
// nothing here: a Space or Return must not press whichever button has the
// focus.

#include <QWidget>

class QPushButton;

class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent);

    QPushButton* bankButton() const { return m_bank; }
    QPushButton* drawButton() const { return m_draw; }
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* resetBankButton() const { return m_resetBank; }
    QPushButton* initSystemButton() const { return m_initSystem; }

    // Takes the keyboard focus off the buttons, onto the page itself, also
    // for when the window is active again after a message box.
    void clearButtonFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_bank;
    QPushButton* m_draw;
    QPushButton* m_settings;
    QPushButton* m_resetBank;
    QPushButton* m_initSystem;
};
