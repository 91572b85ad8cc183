// Drawn controls: shaped push buttons, their pictures, the transparent group
// box, the transparent icon and the hand cursor. Expected pixels come from
// the controls' drawing rules (frame colours of the classic grey scheme,
// frame positions relative to the box, image placement worked by hand).
#include "graphics/windows/button_image.h"
#include "platform/fw/fw_controls.h"
#include "platform/fw/fw_windows.h"
#include "graphics/windows/gformpushbutton.h"
#include "graphics/windows/gtransfixedicon.h"
#include "graphics/windows/gtransgroupbox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kCanvas(255, 0, 255);      // the owner's background in these tests
const QColor kFace(212, 208, 200);      // button face
const QColor kHighlight(255, 255, 255); // button highlight
const QColor kShadow(128, 128, 128);    // button shadow, grey text
const QColor kDarkShadow(64, 64, 64);   // dark 3D shadow

// An owner window with a solid background and a command table.
class Owner : public fw::DataWindow {
public:
    Owner()
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kCanvas);
        setPalette(p);
        resize(300, 200);
        registerCommand("goButton", [this] { ++calls; });
    }
    int calls = 0;
};

QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

QImage grabOf(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Bounding box of the pixels of one colour inside a rectangle.
QRect boxOf(const QImage& image, const QColor& colour, const QRect& within)
{
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

QFont crispFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------
// Forms and masks

TEST(WindowsFormButton, FormsStoreOutlineCornerAndMask)
{
    struct Case {
        std::optional<int> form;
        int storedForm;
        int corner;
        QRect geometry;         // after SETFORM, button made at (10, 10) 120 x 40
        QPoint inside, outside; // button pixels
    };
    const Case cases[] = {
        {std::nullopt, 0, 10, {10, 10, 120, 40}, {60, 0}, {0, 0}},
        {1, 1, 0, {10, 10, 120, 40}, {60, 20}, {2, 2}},   // corner only set by forms 0 and 6
        {2, 1, 0, {50, 10, 40, 40}, {20, 20}, {3, 3}},    // squared, kept centred
        {3, 0, 10, {10, 10, 120, 40}, {119, 20}, {0, 0}}, // not a form: as 0
        {5, 5, 0, {10, 10, 120, 40}, {0, 0}, {120, 20}},
        {6, 0, 40, {10, 10, 120, 40}, {20, 20}, {2, 2}}, // pill: half-circle ends
        {42, 0, 10, {10, 10, 120, 40}, {119, 20}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form ? *c.form : -1);
        Owner owner;
        GFORMPUSHBUTTON button(&owner, QRect(10, 10, 120, 40), QString(), {}, c.form);
        EXPECT_EQ(button.form(), c.storedForm);
        EXPECT_EQ(button.corner(), c.corner);
        EXPECT_EQ(button.geometry(), c.geometry);
        EXPECT_TRUE(button.mask().contains(c.inside));
        EXPECT_FALSE(button.mask().contains(c.outside));
    }
}

TEST(WindowsFormButton, CircleOnSquareButtonOnlyStoresEllipseAndResizeKeepsMask)
{
    Owner owner;
    GFORMPUSHBUTTON circle(&owner, QRect(5, 5, 40, 40), QString(), {}, 2);
    EXPECT_EQ(circle.geometry(), QRect(5, 5, 40, 40));
    EXPECT_EQ(circle.form(), 1);

    GFORMPUSHBUTTON rect(&owner, QRect(5, 60, 120, 40), QString(), {}, 5);
    rect.resize(200, 40);
    EXPECT_EQ(rect.mask().boundingRect(), QRect(0, 0, 120, 40));
}

// ---------------------------------------------------------------------------
// Looks

TEST(WindowsFormButton, ShapeAndFrameProbesPerState)
{
    // Probes in owner pixels: the button lies at (20, 20), 120 x 40.
    const QPoint corner(20, 20);     // outside the rounded outline
    const QPoint middle(80, 40);     // inside, no caption
    const QPoint topEdge(80, 20);    // the outline's top row
    const QPoint bottomEdge(80, 59); // the outline's bottom row
    struct Case {
        const char* state;
        QColor top, bottom;
    };
    const Case cases[] = {
        {"rest", kHighlight, kShadow},
        {"pressed", kDarkShadow, kDarkShadow},
        {"focused", kDarkShadow, kDarkShadow}, // the dark 2-pixel rim of the focused look
        {"disabled", kHighlight, kShadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Owner owner;
        auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40));
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        const std::string state = c.state;
        // Showing may hand the focus to the button; start from no focus.
        button->clearFocus();
        QApplication::processEvents();
        if (state == "pressed")
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(60, 20));
        if (state == "focused") {
            owner.activateWindow();
            button->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(button->focusedLook());
        }
        if (state == "disabled")
            button->setEnabled(false);
        const QImage image = grabOf(owner);
        EXPECT_EQ(at(image, corner.x(), corner.y()), kCanvas);
        EXPECT_EQ(at(image, middle.x(), middle.y()), kFace);
        EXPECT_EQ(at(image, topEdge.x(), topEdge.y()), c.top);
        EXPECT_EQ(at(image, bottomEdge.x(), bottomEdge.y()), c.bottom);
        if (state == "pressed")
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 20));
    }
}

TEST(WindowsFormButton, EveryFormShowsTheOwnerOutsideItsOutline)
{
    struct Case {
        int form;
        QPoint outside, inside; // owner pixels; the button is made at (20, 20), 120 x 40
    };
    const Case cases[] = {
        {1, {22, 22}, {80, 40}}, // ellipse: the box's corner is outside
        {2, {62, 22}, {80, 40}}, // circle of 40 at x = 60
        {5, {19, 19}, {21, 21}}, // rectangle: only beyond the box
        {6, {22, 22}, {80, 40}}, // pill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Owner owner;
        auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QString(), {}, c.form);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        button->clearFocus();
        QApplication::processEvents();
        const QImage image = grabOf(owner);
        EXPECT_EQ(at(image, c.outside.x(), c.outside.y()), kCanvas);
        EXPECT_NE(at(image, c.inside.x(), c.inside.y()), kCanvas);
    }
}

// A button painted once follows a new size or form at its next paint: the
// outline it clips to is made for the size and form it has then.
TEST(WindowsFormButton, PaintsTheOutlineOfItsNewSizeOrForm)
{
    struct Case {
        const char* change;
        QPoint probe;       // owner pixels; the button is made at (20, 20), 120 x 40
        bool buttonPainted; // after the change
    };
    const Case cases[] = {
        // 80 x 30: the new bottom-right corner lies outside the new round
        // rectangle, though inside the mask made at 120 x 40.
        {"smaller", {99, 49}, false},
        // From an ellipse to a round rectangle: a pixel near the top-left
        // corner now lies inside.
        {"round rectangle", {24, 24}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Owner owner;
        const std::string change = c.change;
        auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QString(), {},
                                           change == "smaller" ? 0 : 1);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        button->clearFocus();
        QApplication::processEvents();
        const QImage before = grabOf(owner);
        EXPECT_EQ(at(before, c.probe.x(), c.probe.y()) != kCanvas, change == "smaller");
        if (change == "smaller")
            button->resize(80, 30);
        else
            button->SETFORM(0);
        QApplication::processEvents();
        const QImage after = grabOf(owner);
        EXPECT_EQ(at(after, c.probe.x(), c.probe.y()) != kCanvas, c.buttonPainted);
    }
}

TEST(WindowsFormButton, FocusShowsDottedOutlineInsideTheEdge)
{
    Owner owner;
    auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QString(), {}, 5);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    button->setFocus();
    QApplication::processEvents();
    const QImage image = grabOf(owner);
    // Row 4 of the button: every other pixel dark, the others face.
    int dark = 0, face = 0;
    for (int x = 40; x < 100; ++x) {
        const QColor c = at(image, 20 + x, 20 + 4);
        dark += c == kDarkShadow;
        face += c == kFace;
    }
    EXPECT_EQ(dark, 30);
    EXPECT_EQ(face, 30);
}

TEST(WindowsFormButton, CaptionGreyWhenDisabledAndShiftedWhenPressed)
{
    Owner owner;
    auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QStringLiteral("Go"));
    button->setFont(crispFont());
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect inside(30, 25, 100, 30);
    const QColor text(1, 0, 0); // button text, red raised to 1

    const QRect rest = boxOf(grabOf(owner), text, inside);
    ASSERT_FALSE(rest.isEmpty());
    // Centred: the caption's middle lies within a pixel of the button's.
    EXPECT_NEAR(rest.center().x(), 80, 1);
    EXPECT_NEAR(rest.center().y(), 40, 2);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(60, 20));
    const QRect pressed = boxOf(grabOf(owner), text, inside);
    EXPECT_EQ(pressed, rest.translated(1, 1));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 20));

    button->setEnabled(false);
    const QImage disabled = grabOf(owner);
    EXPECT_TRUE(boxOf(disabled, text, inside).isEmpty());
    EXPECT_EQ(boxOf(disabled, kShadow, inside), rest);
}

TEST(WindowsFormButton, LongCaptionIsCutOnOneLineAndWrapsWhenMultiLine)
{
    const QString caption = QStringLiteral("one two three four five six seven eight");
    const QFontMetrics fm(crispFont());
    const QColor text(1, 0, 0);
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine);
        Owner owner;
        auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 80), caption, {}, 5);
        button->setFont(crispFont());
        button->setButtonStyle(GFORMPUSHBUTTON::BS_MULTILINE, multiLine);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        button->clearFocus();
        QApplication::processEvents();
        const QRect glyphs = boxOf(grabOf(owner), text, QRect(20, 20, 120, 80));
        ASSERT_FALSE(glyphs.isEmpty());
        // Inside the text region (3 pixels in from the edge), centred.
        EXPECT_GE(glyphs.left(), 20 + 3);
        EXPECT_LE(glyphs.right(), 20 + 120 - 4);
        EXPECT_NEAR(glyphs.center().y(), 20 + 40, 3);
        if (multiLine)
            EXPECT_GT(glyphs.height(), fm.height());
        else
            EXPECT_LE(glyphs.height(), fm.height());
    }
}

TEST(WindowsFormButton, BitmapUnderTheFrameKeepsItsSizeAndCornerColourIsTransparent)
{
    // A 60 x 20 bitmap keyed by its top-left colour (green) with a blue
    // centre column and a green dot inside.
    QImage bitmap(60, 20, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 255, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            bitmap.setPixel(x, y, qRgb(0, 0, 255));
    bitmap.setPixel(30, 10, qRgb(0, 255, 0));
    Owner owner;
    auto* button = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 40, 40), QString(), {}, 5);
    button->setBitmap(bitmap);
    button->SETSTRETCH(false, false, false);
    EXPECT_TRUE(button->buttonStyle() & GFORMPUSHBUTTON::BS_BITMAP);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QImage image = grabOf(owner);
    // Image area 36 x 36 at (2, 2): columns 12..47 of the bitmap at x = 2,
    // all 20 rows at y = 10. Bitmap column 30 is at button x = 20.
    EXPECT_EQ(at(image, 20 + 20, 20 + 15), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 20 + 20, 20 + 20), kFace); // the inner green dot
    EXPECT_EQ(at(image, 20 + 5, 20 + 15), kFace);  // keyed green at the left
    EXPECT_EQ(at(image, 20 + 20, 20 + 8), kFace);  // above the picture
}

TEST(WindowsButtonImage, PlacementTable)
{
    using gwin::OutlineKind;
    struct Case {
        const char* name;
        OutlineKind kind;
        int corner;
        QSize button, picture;
        int margin;
        bool stretch, formMargin;
        QRect target, source;
    };
    // Worked by hand: ellipse inset (40 - 40/sqrt 2)/2 = 5.86; rounded
    // rectangle 120 x 40, corner 10: f = 110/120, insets 1.60 and 1.34.
    const Case cases[] = {
        {"larger than area",
         OutlineKind::Rectangle,
         0,
         {40, 40},
         {60, 20},
         2,
         false,
         false,
         {2, 10, 36, 20},
         {12, 0, 36, 20}},
        {"smaller, centred",
         OutlineKind::Rectangle,
         0,
         {40, 40},
         {10, 6},
         6,
         false,
         true,
         {15, 17, 10, 6},
         {0, 0, 10, 6}},
        {"stretched, plain margins",
         OutlineKind::Ellipse,
         0,
         {40, 40},
         {10, 6},
         6,
         true,
         false,
         {6, 6, 28, 28},
         {0, 0, 10, 6}},
        {"stretched inside ellipse",
         OutlineKind::Ellipse,
         0,
         {40, 40},
         {10, 6},
         6,
         true,
         true,
         {10, 10, 20, 20},
         {0, 0, 10, 6}},
        {"stretched inside rounded",
         OutlineKind::RoundRect,
         10,
         {120, 40},
         {10, 6},
         6,
         true,
         true,
         {6, 5, 108, 30},
         {0, 0, 10, 6}},
        {"no area left", OutlineKind::Rectangle, 0, {10, 10}, {10, 6}, 6, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gwin::ImagePlacement p = gwin::placeImage(c.kind, c.corner, c.button, c.picture,
                                                        c.margin, c.stretch, c.formMargin);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.source, c.source);
    }
}

// ---------------------------------------------------------------------------
// Clicks

TEST(WindowsFormButton, ClickCallsOwnerCommandOnce)
{
    Owner owner;
    auto* button =
        new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QStringLiteral("Go"), "goButton");
    EXPECT_EQ(button->nameSym(), "goButton");
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(button->pressedLook());
}

TEST(WindowsFormButton, ButtonNamedByObjectNameWhenOwnerLacksTheMethod)
{
    Owner owner;
    auto* button =
        new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QStringLiteral("Go"), "NOSUCH");
    button->setObjectName(QStringLiteral("goButton"));
    EXPECT_EQ(button->nameSym(), "goButton");
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(owner.calls, 1);
}

TEST(WindowsFormButton, HeldReturnClicksOnceOnRelease)
{
    Owner owner;
    auto* button =
        new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QStringLiteral("Go"), "goButton");
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    button->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(button->focusedLook());

    QTest::keyPress(button, Qt::Key_Return);
    EXPECT_TRUE(button->pressedLook());
    // Auto-repeat while held: release and press pairs marked as repeats.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &release);
        QApplication::sendEvent(button, &press);
    }
    EXPECT_EQ(owner.calls, 0);
    QTest::keyRelease(button, Qt::Key_Return);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(button->pressedLook());
}

TEST(WindowsFormButton, ReturnOnUnfocusedButtonDoesNothing)
{
    Owner owner;
    auto* button =
        new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40), QStringLiteral("Go"), "goButton");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(owner.calls, 0);
    EXPECT_FALSE(button->pressedLook());
}

// ---------------------------------------------------------------------------
// Cursor

TEST(WindowsHandCursor, HotSpotAtFingertipAndOnlyOnDrawnButtons)
{
    GCURHAND hand;
    EXPECT_EQ(hand.cursor().hotSpot(), QPoint(12, 1));
    const QImage picture = GCURHAND::picture();
    ASSERT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(QColor(picture.pixel(12, 1)), QColor(0, 0, 0)); // fingertip outline
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);                // transparent around the hand

    Owner owner;
    auto* drawn = new GFORMPUSHBUTTON(&owner, QRect(20, 20, 120, 40));
    auto* plain = new QPushButton(QStringLiteral("plain"), &owner);
    EXPECT_EQ(drawn->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(drawn->cursor().hotSpot(), QPoint(12, 1));
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------
// Group box

TEST(WindowsGroupBox, FrameLiesAroundTheCreatedRectangle)
{
    Owner owner;
    auto* box = new GTRANSGROUPBOX(&owner, QRect(20, 20, 200, 100));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QImage image = grabOf(owner);
    const int m = QFontMetrics(box->captionFont()).height() >> 1;
    auto px = [&](int x, int y) { return at(image, 20 + x, 20 + y); };
    EXPECT_EQ(px(199, 50), kShadow);     // dark right side
    EXPECT_EQ(px(200, 50), kHighlight);  // light right side
    EXPECT_EQ(px(100, 100), kShadow);    // dark bottom
    EXPECT_EQ(px(100, 101), kHighlight); // light bottom
    EXPECT_EQ(px(0, m), kShadow);        // empty caption: top rows unbroken
    EXPECT_EQ(px(1, m + 1), kHighlight);
    EXPECT_EQ(px(7, m), kShadow);
    EXPECT_EQ(px(100, 50), kCanvas); // the owner shows inside
    EXPECT_EQ(px(201, 50), kCanvas); // and outside
    EXPECT_EQ(px(100, 102), kCanvas);
}

TEST(WindowsGroupBox, CaptionGapAndShorterCaptionLeavesNoRest)
{
    Owner owner;
    auto* box =
        new GTRANSGROUPBOX(&owner, QRect(20, 20, 200, 100), QStringLiteral("Settings & more"));
    // A font that is set is drawn without font smoothing.
    QFont smooth = crispFont();
    smooth.setStyleStrategy(QFont::PreferAntialias);
    box->setFont(smooth);
    EXPECT_TRUE(box->captionFont().styleStrategy() & QFont::NoAntialias);
    box->setTextColor(QColor(0, 0, 1));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QFontMetrics fm(box->captionFont());
    const int cx = fm.horizontalAdvance(box->text());
    const int m = fm.height() >> 1;
    QImage image = grabOf(owner);
    auto px = [&](int x, int y) { return at(image, 20 + x, 20 + y); };
    EXPECT_EQ(px(5, m), kShadow);
    EXPECT_EQ(px(14 + cx, m), kShadow);
    for (int x = 6; x < 14 + cx; ++x)
        EXPECT_NE(px(x, m), kShadow) << x;
    // The caption, ampersand included, lies between x = 10 and 10 + cx.
    const QRect text = boxOf(image, QColor(0, 0, 1), QRect(20, 20, 200, fm.height()));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 30);
    EXPECT_LE(text.right(), 30 + cx);
    EXPECT_GT(text.width(), fm.horizontalAdvance(QStringLiteral("Settings  more")) - 2);

    box->setText(QStringLiteral("S"));
    QApplication::processEvents();
    image = grabOf(owner);
    const int sx = fm.horizontalAdvance(QStringLiteral("S"));
    EXPECT_TRUE(
        boxOf(image, QColor(0, 0, 1), QRect(20 + 10 + sx + 1, 20, cx, fm.height())).isEmpty());
    EXPECT_EQ(px(14 + sx, m), kShadow); // the frame closes up to the new gap
}

TEST(WindowsGroupBox, ControlsInsideStayClickable)
{
    Owner owner;
    new GTRANSGROUPBOX(&owner, QRect(20, 20, 200, 100), QStringLiteral("Box"));
    auto* check = new QCheckBox(QStringLiteral("check"), &owner);
    check->setGeometry(40, 50, 100, 20);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    EXPECT_EQ(owner.childAt(QPoint(150, 100)), nullptr);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(check->isChecked());
}

// ---------------------------------------------------------------------------
// Transparent icon

TEST(WindowsFixedIcon, IconShapeOverTheOwnersBackground)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            icon.setPixel(x, y, qRgb(0, 128, 0));
    fw::registerIconResource("TESTICON", icon);

    Owner owner;
    // Created 20 x 20 at (10, 50): the icon's lower-left corner stays at the
    // rectangle's lower-left corner.
    auto* named = new GTRANSFIXEDICON(&owner, QRect(10, 50, 20, 20), "TESTICON");
    auto* unknown = new GTRANSFIXEDICON(&owner, QRect(100, 50, 20, 20), "NOICON");
    auto* question = new GTRANSFIXEDICON(&owner, QRect(200, 50, 20, 20), "");
    EXPECT_EQ(named->geometry(), QRect(10, 38, 32, 32));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QImage image = grabOf(owner);
    EXPECT_EQ(at(image, 10 + 16, 38 + 16), QColor(0, 128, 0));
    EXPECT_EQ(at(image, 10 + 2, 38 + 2), kCanvas);
    EXPECT_EQ(boxOf(image, kCanvas, unknown->geometry()), unknown->geometry());
    EXPECT_NE(boxOf(image, kCanvas, question->geometry()).size(), QSize());
    int drawn = 0;
    for (int y = 38; y < 70; ++y)
        for (int x = 200; x < 232; ++x)
            drawn += at(image, x, y) != kCanvas;
    EXPECT_GT(drawn, 50);
}

// ---------------------------------------------------------------------------
// Font description

TEST(WindowsLogFont, FaceNameKeepsAtMost31Bytes)
{
    struct Case {
        std::string face;
        std::string expected;
    };
    const std::string f31(31, 'F');
    const Case cases[] = {
        {f31, f31},
        {std::string(40, 'G'), std::string(31, 'G')},
        {"", ""},
        // A two-byte character across the limit is dropped whole.
        {std::string(30, 'H') + "\xC3\xA9", std::string(30, 'H')},
    };
    for (const Case& c : cases) {
        QFont font;
        font.setFamily(QString::fromStdString(c.face));
        EXPECT_EQ(fw::GETLOGFONTSTRUCT(font).faceName, c.expected);
    }
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(13);
    bold.setBold(true);
    bold.setStyleStrategy(QFont::NoAntialias);
    const fw::LogFont lf = fw::GETLOGFONTSTRUCT(bold);
    EXPECT_EQ(lf.height, -13);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.quality, fw::NONANTIALIASED_QUALITY);
}
