// How the Date Shift window is put together: its controls, their starting states and layout.
#include "dateshift/window/date_shift_drop_view.h"
#include "dateshift/window/date_shift_sort_proxy.h"
#include "dateshift/window/date_shift_table_model.h"
#include "dateshift/window/date_shift_table_view.h"
#include "dateshift/window/date_shift_texts.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "dateshift/window/embedded_match_texts.h"
#include "dateshift/window/offset_field.h"
#include "dateshift/window/visible_focus_style.h"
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

// Text in the quieter colour of secondary labels.
void makeSecondary(QLabel& label) {
    QPalette palette = label.palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// The label's mnemonic moves the focus to the field.
QWidget* labeledField(const QString& title, QLineEdit* field) {
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(title);
    label->setBuddy(field);
    layout->addWidget(label, 0, Qt::AlignVCenter);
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
// `text` with the ampersand of `marked` (the same words with one letter marked) in place.
QString withMnemonic(const char* text, const char* marked) {
    QString plain = QString::fromUtf8(marked);
    plain.remove(QLatin1Char('&'));
    return QString::fromUtf8(text).replace(plain, QString::fromUtf8(marked));
}

QPushButton* applyButton() {
    auto* button = new QPushButton(QStringLiteral("A&pply offset"));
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
    mainWindow = new QMainWindow;
    mainWindow->setObjectName(QStringLiteral("dateShiftWindow"));
    mainWindow->setWindowTitle(QString::fromUtf8(DateShiftTexts::windowTitle));
    mainWindow->installEventFilter(this);
    // The main menu in the menu bar; the window's own link in the responder chain answers Close
    // and Minimize, and the controller adds Undo Date Change.
    MainMenuBuilder::attach(mainWindow, this);

    const FileDropHandler onDrop = [this](const std::vector<std::string>& paths) { importPaths(paths); };
    auto* content = new DateShiftDropView(onDrop);
    content->setMinimumSize(minimumContentSize);
    mainWindow->setCentralWidget(content);

    // Top bar.
    auto* selectButton = new QPushButton(QStringLiteral("&Select files…"));
    selectButton->setObjectName(QStringLiteral("selectButton"));
    auto* clearButton = new QPushButton(QStringLiteral("C&lear"));
    clearButton->setObjectName(QStringLiteral("clearButton"));
    countLabel = new QLabel(QString::fromUtf8(DateShiftTexts::initialCount));
    countLabel->setObjectName(QStringLiteral("countLabel"));
    QFont countFont = countLabel->font();
    countFont.setPixelSize(13);
    countLabel->setFont(countFont);
    makeSecondary(*countLabel);
    auto* topBar = new QHBoxLayout;
    topBar->setSpacing(8);
    topBar->addWidget(selectButton, 0, Qt::AlignVCenter);
    topBar->addWidget(clearButton, 0, Qt::AlignVCenter);
    topBar->addWidget(countLabel, 0, Qt::AlignVCenter);
    topBar->addStretch(1);

    // The table.
    model = new DateShiftTableModel(this);
    model->setPreview(chosenOffset, chosenTargets);
    table = new DateShiftTableView(onDrop);
    table->setObjectName(QStringLiteral("table"));
    table->setModel(new DateShiftSortProxy(model, this));
    table->sizeColumns();

    // Offset box.
    daysField = numberField("daysField");
    hoursField = numberField("hoursField");
    minutesField = numberField("minutesField");
    auto* offsetBox = new QGroupBox(QStringLiteral("Offset (negative = earlier)"));
    auto* offsetLayout = new QHBoxLayout(offsetBox);
    offsetLayout->setSpacing(16);
    offsetLayout->setContentsMargins(8, 8, 8, 8);
    offsetLayout->addWidget(labeledField(QStringLiteral("&Days"), daysField));
    offsetLayout->addWidget(labeledField(QStringLiteral("H&ours"), hoursField));
    offsetLayout->addWidget(labeledField(QStringLiteral("&Mins"), minutesField));
    offsetLayout->addStretch(1);

    // Change box.
    createdBox = checkBox("createdBox", QStringLiteral("Date &created"), chosenTargets.created);
    modifiedBox = checkBox("modifiedBox", QStringLiteral("Date mod&ified"), chosenTargets.modified);
    accessedBox = checkBox("accessedBox", QStringLiteral("Date &accessed"), chosenTargets.accessed);
    embeddedBox = checkBox("embeddedBox", QStringLiteral("Em&bedded media dates (Date taken / Media created)"), chosenTargets.embedded);
    auto* changeBox = new QGroupBox(QStringLiteral("Change"));
    auto* changeGrid = new QGridLayout(changeBox);
    changeGrid->setVerticalSpacing(4);
    changeGrid->setHorizontalSpacing(16);
    changeGrid->addWidget(createdBox, 0, 0);
    changeGrid->addWidget(accessedBox, 0, 1);
    changeGrid->addWidget(modifiedBox, 1, 0);
    changeGrid->addWidget(embeddedBox, 1, 1);

    // Alt with a letter of its own: the main menu's titles take F, E and H.
    matchButton = new QPushButton(withMnemonic(DateShiftTexts::matchButton, "Ta&ken"));
    matchButton->setObjectName(QStringLiteral("matchButton"));

    // Bottom row.
    applyOffsetButton = applyButton();
    statusLabel = new QLabel(QString::fromUtf8(DateShiftTexts::initialStatus));
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // As many lines as its text takes at the width it gets: the layout asks it for its height at
    // that width, so that a long status is never cut.
    statusLabel->setWordWrap(true);
    statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    makeSecondary(*statusLabel);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(12);
    bottomRow->addWidget(applyOffsetButton, 0, Qt::AlignVCenter);
    // Beside Apply, below the offset boxes, so that the boxes keep their place in the window.
    bottomRow->addWidget(matchButton, 0, Qt::AlignVCenter);
    bottomRow->addWidget(statusLabel, 1, Qt::AlignVCenter);
    undoButton = new QPushButton(withMnemonic(DateShiftTexts::undoMessage, "&Undo"));
    undoButton->setObjectName(QStringLiteral("undoButton"));
    undoButton->hide();
    bottomRow->addWidget(undoButton, 0, Qt::AlignVCenter);

    // Options row: the two boxes side by side, equally wide.
    auto* options = new QWidget;
    // Taller where the boxes need it, with a larger font or at a larger scale.
    options->setMinimumHeight(optionsHeight);
    options->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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
    layout->addWidget(table, 1);
    layout->addSpacing(12);
    layout->addWidget(options);
    layout->addSpacing(12);
    layout->addLayout(bottomRow);

    for (QLineEdit* field : {daysField, hoursField, minutesField}) {
        configureNumeric(*field);
        // Every keystroke, not only leaving the field, updates the preview.
        connect(field, &QLineEdit::textChanged, this, &DateShiftWindowController::controlsChanged);
    }
    for (QCheckBox* box : {createdBox, modifiedBox, accessedBox, embeddedBox})
        connect(box, &QCheckBox::toggled, this, &DateShiftWindowController::controlsChanged);
    connect(selectButton, &QPushButton::clicked, this, &DateShiftWindowController::pickFiles);
    connect(clearButton, &QPushButton::clicked, this, &DateShiftWindowController::clearFiles);
    connect(applyOffsetButton, &QPushButton::clicked, this, &DateShiftWindowController::applyOffset);
    connect(matchButton, &QPushButton::clicked, this, &DateShiftWindowController::setDatesToEmbedded);
    connect(undoButton, &QPushButton::clicked, this, &DateShiftWindowController::undoDateChange);
    // Return applies from anywhere in the window, as a default button does in a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), mainWindow);
        connect(shortcut, &QShortcut::activated, applyOffsetButton, &QPushButton::click);
    }

    showFocusVisibly(*mainWindow);
    sizeToContent();
}

void DateShiftWindowController::sizeToContent() {
    // Every column whole, every listed row and everything below the table, as far as the screen
    // has the room, and never smaller than the window's own size.
    const int tableWidth = table->horizontalHeader()->length() + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width();
    const int tableHeight = table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() +
                            2 * table->frameWidth();
    QLayout* layout = mainWindow->centralWidget()->layout();
    const int besideTable = layout->totalSizeHint().height() - table->sizeHint().height();
    const int menuHeight = mainWindow->menuWidget() != nullptr ? mainWindow->menuWidget()->sizeHint().height() : 0;
    QSize size(std::max(tableWidth + 2 * margin, contentSize.width()),
               std::max(besideTable + tableHeight, contentSize.height()) + menuHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) size = size.boundedTo(screen->availableGeometry().size() - (mainWindow->frameGeometry().size() - mainWindow->size()));
    mainWindow->resize(size);
    if (screen != nullptr) {
        QRect frame = mainWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainWindow->move(frame.topLeft());
    }
}

}  // namespace quorvel
