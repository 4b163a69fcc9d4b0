/*
 * Declares the home page, whose getters hand out its five buttons so other code can wire them up.
 */
#pragma once
// Page 0: the five big buttons.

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

private:
    // Set by the constructor; the getters return them without checking.
    QPushButton* m_bank;
    QPushButton* m_draw;
    QPushButton* m_settings;
    QPushButton* m_resetBank;
    QPushButton* m_initSystem;
};
