// How the Date Shift window is put together: its controls, their starting states and layout.
#include "dateshift/window/date_shift_drop_view.h"
#include "dateshift/window/date_shift_sort_proxy.h"
#include "dateshift/window/date_shift_table_model.h"
#include "dateshift/window/date_shift_table_view.h"
#include "dateshift/window/date_shift_texts.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "dateshift/window/embedded_match_texts.h"
#include "dateshift/window/offset_field.h"
#include "ui/main_menu_builder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

constexpr QSize contentSize{980, 580};
constexpr QSize minimumContentSize{800, 480};
constexpr int margin = 16;
constexpr int optionsHeight = 88;
constexpr int fieldWidth = 70;
constexpr int statusLines = 2;

// Text in the quieter colour of secondary labels.
void makeSecondary(QLabel& label) {
    QPalette palette = label.palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

QWidget* labeledField(const QString& title, QLineEdit* field) {
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(title), 0, Qt::AlignVCenter);
    field->setFixedWidth(fieldWidth);
    layout->addWidget(field, 0, Qt::AlignVCenter);
    return pair;
}

QCheckBox* checkBox(const char* objectName, const QString& title, bool checked) {
    auto* box = new QCheckBox(title);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(checked);
    return box;
}

QLineEdit* numberField(const char* objectName) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

// The orange button that applies the offset, white on the accent colour in every style.
QPushButton* applyButton() {
    auto* button = new QPushButton(QStringLiteral("Apply offset"));
    button->setObjectName(QStringLiteral("applyButton"));
    button->setDefault(true);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: rgb(255, 107, 53); border: none; border-radius: 6px;"
        " padding: 5px 16px; }"
        "QPushButton:pressed { background-color: rgb(224, 90, 42); }"
        "QPushButton:focus { border: 2px solid palette(highlight); padding: 3px 14px; }"));
    return button;
}

}  // namespace

void DateShiftWindowController::buildUI() {
    window_ = new QMainWindow;
    window_->setObjectName(QStringLiteral("dateShiftWindow"));
    window_->setWindowTitle(QString::fromUtf8(DateShiftTexts::windowTitle));
    window_->installEventFilter(this);
    // The main menu in the menu bar; the window's own link in the responder chain answers Close
    // and Minimize, and the controller adds Undo Date Change.
    MainMenuBuilder::attach(window_, this);

    const FileDropHandler onDrop = [this](const std::vector<std::string>& paths) { importPaths(paths); };
    auto* content = new DateShiftDropView(onDrop);
    content->setMinimumSize(minimumContentSize);
    window_->setCentralWidget(content);

    // Top bar.
    auto* selectButton = new QPushButton(QStringLiteral("Select files…"));
    selectButton->setObjectName(QStringLiteral("selectButton"));
    auto* clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QStringLiteral("clearButton"));
    countLabel_ = new QLabel(QString::fromUtf8(DateShiftTexts::initialCount));
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    QFont countFont = countLabel_->font();
    countFont.setPixelSize(13);
    countLabel_->setFont(countFont);
    makeSecondary(*countLabel_);
    auto* topBar = new QHBoxLayout;
    topBar->setSpacing(8);
    topBar->addWidget(selectButton, 0, Qt::AlignVCenter);
    topBar->addWidget(clearButton, 0, Qt::AlignVCenter);
    topBar->addWidget(countLabel_, 0, Qt::AlignVCenter);
    topBar->addStretch(1);

    // The table.
    model_ = new DateShiftTableModel(this);
    model_->setPreview(offset_, targets_);
    table_ = new DateShiftTableView(onDrop);
    table_->setObjectName(QStringLiteral("table"));
    table_->setModel(new DateShiftSortProxy(model_, this));
    table_->sizeColumns();

    // Offset box.
    daysField_ = numberField("daysField");
    hoursField_ = numberField("hoursField");
    minutesField_ = numberField("minutesField");
    auto* offsetBox = new QGroupBox(QStringLiteral("Offset (negative = earlier)"));
    auto* offsetLayout = new QHBoxLayout(offsetBox);
    offsetLayout->setSpacing(16);
    offsetLayout->setContentsMargins(8, 8, 8, 8);
    offsetLayout->addWidget(labeledField(QStringLiteral("Days"), daysField_));
    offsetLayout->addWidget(labeledField(QStringLiteral("Hours"), hoursField_));
    offsetLayout->addWidget(labeledField(QStringLiteral("Mins"), minutesField_));
    offsetLayout->addStretch(1);

    // Change box.
    createdBox_ = checkBox("createdBox", QStringLiteral("Date created"), targets_.created);
    modifiedBox_ = checkBox("modifiedBox", QStringLiteral("Date modified"), targets_.modified);
    accessedBox_ = checkBox("accessedBox", QStringLiteral("Date accessed"), targets_.accessed);
    embeddedBox_ = checkBox("embeddedBox", QStringLiteral("Embedded media dates (Date taken / Media created)"), targets_.embedded);
    auto* changeBox = new QGroupBox(QStringLiteral("Change"));
    auto* changeGrid = new QGridLayout(changeBox);
    changeGrid->setVerticalSpacing(4);
    changeGrid->setHorizontalSpacing(16);
    changeGrid->addWidget(createdBox_, 0, 0);
    changeGrid->addWidget(accessedBox_, 0, 1);
    changeGrid->addWidget(modifiedBox_, 1, 0);
    changeGrid->addWidget(embeddedBox_, 1, 1);

    matchButton_ = new QPushButton(QString::fromUtf8(DateShiftTexts::matchButton));
    matchButton_->setObjectName(QStringLiteral("matchButton"));

    // Bottom row.
    applyButton_ = applyButton();
    statusLabel_ = new QLabel(QString::fromUtf8(DateShiftTexts::initialStatus));
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setWordWrap(true);
    statusLabel_->setMaximumHeight(statusLines * statusLabel_->fontMetrics().lineSpacing());
    statusLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    makeSecondary(*statusLabel_);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(12);
    bottomRow->addWidget(applyButton_, 0, Qt::AlignVCenter);
    // Beside Apply, below the offset boxes, so that the boxes keep their place in the window.
    bottomRow->addWidget(matchButton_, 0, Qt::AlignVCenter);
    bottomRow->addWidget(statusLabel_, 1, Qt::AlignVCenter);
    undoButton_ = new QPushButton(QString::fromUtf8(DateShiftTexts::undoMessage));
    undoButton_->setObjectName(QStringLiteral("undoButton"));
    undoButton_->hide();
    bottomRow->addWidget(undoButton_, 0, Qt::AlignVCenter);

    // Options row: the two boxes side by side, equally wide.
    auto* options = new QWidget;
    options->setFixedHeight(optionsHeight);
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(12);
    optionsLayout->addWidget(offsetBox, 1);
    optionsLayout->addWidget(changeBox, 1);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, 14, margin, margin);
    layout->setSpacing(0);
    layout->addLayout(topBar);
    layout->addSpacing(10);
    layout->addWidget(table_, 1);
    layout->addSpacing(12);
    layout->addWidget(options);
    layout->addSpacing(12);
    layout->addLayout(bottomRow);

    for (QLineEdit* field : {daysField_, hoursField_, minutesField_}) {
        configureNumeric(*field);
        // Every keystroke, not only leaving the field, updates the preview.
        connect(field, &QLineEdit::textChanged, this, &DateShiftWindowController::controlsChanged);
    }
    for (QCheckBox* box : {createdBox_, modifiedBox_, accessedBox_, embeddedBox_})
        connect(box, &QCheckBox::toggled, this, &DateShiftWindowController::controlsChanged);
    connect(selectButton, &QPushButton::clicked, this, &DateShiftWindowController::pickFiles);
    connect(clearButton, &QPushButton::clicked, this, &DateShiftWindowController::clearFiles);
    connect(applyButton_, &QPushButton::clicked, this, &DateShiftWindowController::applyOffset);
    connect(matchButton_, &QPushButton::clicked, this, &DateShiftWindowController::setDatesToEmbedded);
    connect(undoButton_, &QPushButton::clicked, this, &DateShiftWindowController::undoDateChange);
    // Return applies from anywhere in the window, as a default button does in a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window_);
        connect(shortcut, &QShortcut::activated, applyButton_, &QPushButton::click);
    }

    // Wide enough to show every column whole, where the screen has the room.
    const int tableWidth = table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                           table_->verticalScrollBar()->sizeHint().width();
    int width = tableWidth + 2 * margin;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) width = std::min(width, screen->availableGeometry().width());
    width = std::max(width, contentSize.width());
    const int menuHeight = window_->menuWidget() != nullptr ? window_->menuWidget()->sizeHint().height() : 0;
    window_->resize(width, contentSize.height() + menuHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

}  // namespace quorvel
