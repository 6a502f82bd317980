#pragma once

#include <QLabel>
#include <functional>

namespace kelvaro::ui {

// A label that runs OnClick when it is clicked.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kelvaro::ui
