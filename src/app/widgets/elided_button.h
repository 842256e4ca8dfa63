#pragma once

#include <QPushButton>

namespace pellorin {

// A push button whose text is cut with an ellipsis at the right when the
// button is given less width than the text needs; its tooltip then holds
// the whole text. It asks for the whole text's width and can shrink to the
// ellipsis.
class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize sizeFor(const QString& text) const;
    void elide();

    QString m_full;
};

}  // namespace pellorin
