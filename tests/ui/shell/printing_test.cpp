// Printing the data window: the printer, the print dialog, the PDF.
#include "tests/ui/shell/shellhelpers.h"

#include "lib/text.h"
#include "tests/common/file_size_limit.h"
#include "ui/uimessages.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, PrintToPdfShowsTheDataWindow)
{
    makeShell();
    const std::string pdf = (root / "Print.pdf").string();
    shell->printingDevice().pdfFile = QString::fromStdString(pdf);
    shell->printingDevice().pageLayout =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    services.setupConfirms = true; // the print dialog keeps the file and the page
    shell->PRODRUCKENF();
    ASSERT_TRUE(fs::exists(pdf));
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm",
                   {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile",
                    QString::fromStdString(pdf), QString::fromStdString((root / "page").string())});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page(QString::fromStdString((root / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    // The data window's green background covers a good part of the page.
    int green = 0;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4) {
            const QColor c = page.pixelColor(x, y);
            green += c.green() > c.red() + 20 && c.green() > c.blue() + 20;
        }
    EXPECT_GT(green, page.width() * page.height() / 16 / 5);
}

// Answers the next print dialog once it is shown (a modal loop of its own).
void answerPrintDialog(std::function<void(QPrintDialog&)> answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, answer] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            *poll = nullptr; // the lambda holds itself: break the cycle
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// The output of a command-line tool; empty when it cannot be run.
QString toolOutput(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// No printer queue and no file chosen beforehand: Printer setup opens the
// print dialog (print into a PDF file, 2 copies, A5 landscape), the choices
// last for the program run, and Print window goes through the dialog,
// started with them, to the PDF file.
TEST_F(ShellTest, PrintingWithoutAPrinterGoesThroughThePrintDialogToAPdf)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell();
    services.realPrintDialog = true;
    const QString pdf = QString::fromStdString((root / "printout.pdf").string());
    answerPrintDialog([&](QPrintDialog& dialog) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        EXPECT_EQ(printers->currentIndex(), printers->count() - 1) << "print to a PDF file";
        dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
        dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(2);
        // Paper and orientation are on the properties dialog.
        QTimer::singleShot(50, [&dialog] {
            QWidget* properties = QApplication::activeModalWidget();
            ASSERT_NE(properties, &dialog);
            auto* size = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            ASSERT_NE(size, nullptr);
            size->setCurrentIndex(size->findText(QStringLiteral("A5")));
            properties->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
            static_cast<QDialog*>(properties)->accept();
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        });
        dialog.findChild<QPushButton*>(QStringLiteral("properties"))->click();
    });
    ASSERT_TRUE(shell->PRODRUCKEREINSTELLEN());
    const PrintingDevice chosen = shell->printingDevice();
    EXPECT_EQ(chosen.pdfFile, pdf);
    EXPECT_EQ(chosen.copies, 2);
    ASSERT_TRUE(chosen.pageLayout);
    EXPECT_EQ(chosen.pageLayout->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(chosen.pageLayout->pageSize().id(), QPageSize::A5);
    EXPECT_FALSE(fs::exists(root / "printout.pdf")) << "setting up prints nothing";

    // Print window: the dialog starts with the choices; printed on Print.
    bool preset = false;
    answerPrintDialog([&](QPrintDialog& dialog) {
        preset = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->text() == pdf &&
                 dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->value() == 2;
        dialog.accept();
    });
    shell->PRODRUCKENF();
    EXPECT_TRUE(preset);
    ASSERT_TRUE(fs::exists(root / "printout.pdf"))
        << ::testing::PrintToString(services.calls.size());
    EXPECT_EQ(shell->printingDevice(), chosen);

    // Read back: one page per copy, A5 landscape (595 x 420 points).
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {pdf});
    if (info.isEmpty())
        GTEST_SKIP() << "pdfinfo is not available";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 419.5, 1.0);
    // No picture of the page is compressed lossily.
    const QString images = toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_FALSE(images.contains(QStringLiteral("jpeg"))) << images.toStdString();
    EXPECT_FALSE(images.contains(QStringLiteral("jpx"))) << images.toStdString();

    // The page as a user sees it: the data window as large as the printable
    // area allows, its aspect kept; its texts are text on the page.
    const QString stem = QString::fromStdString((root / "page").string());
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // LSX_PRINT_OUT=folder keeps the printout for a look.
    if (const QString out = qEnvironmentVariable("LSX_PRINT_OUT"); !out.isEmpty()) {
        QFile::remove(out + QStringLiteral("/printout.pdf"));
        QFile::copy(pdf, out + QStringLiteral("/printout.pdf"));
        page.save(out + QStringLiteral("/printout.png"));
    }
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) != QColor(Qt::white))
                drawn |= QRect(x, y, 1, 1);
    const double aspect = static_cast<double>(data->width()) / data->height();
    EXPECT_NEAR(static_cast<double>(drawn.width()) / drawn.height(), aspect, aspect * 0.02);
    EXPECT_GT(drawn.width(), page.width() * 8 / 10);
    // Its texts are printed as text, not as a picture of them.
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_FALSE(text.trimmed().isEmpty());
}

// Whether a one-line field shows its whole text: with the cursor moved from
// the start to the end the text does not scroll, so the cursor travels the
// text's full width and stays inside the field.
bool showsWholeText(QLineEdit& field)
{
    field.setCursorPosition(0);
    const QRect start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    field.setCursorPosition(static_cast<int>(field.text().size()));
    const QRect end = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return end.x() - start.x() >= field.fontMetrics().horizontalAdvance(field.text()) &&
           end.right() < field.width();
}

// The print dialog opens wide enough to read the whole output file, the
// proposed one and a chosen one; a path longer than the screen widens it to
// 9/10 of the screen and no further. Typing does not resize it.
TEST_F(ShellTest, PrintDialogShowsTheWholeOutputFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell(false);
    services.realPrintDialog = true;
    const std::string deep = (root / std::string(60, 'd') / std::string(60, 'e')).string();
    const std::string endless = (root / std::string(200, 'f') / std::string(200, 'g')).string();
    const int screenWidth = shell->screen()->availableGeometry().width();
    const struct {
        std::string pdf; // the chosen file ("" = the proposal)
        bool whole;      // all of it can be read
    } cases[] = {{"", true}, {deep + "/printout.pdf", true}, {endless + "/printout.pdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        shell->printingDevice().pdfFile = QString::fromStdString(c.pdf);
        QString shown;
        bool whole = false;
        int width = 0, widthAfterTyping = 0;
        answerPrintDialog([&](QPrintDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(field, nullptr);
            shown = field->text();
            whole = showsWholeText(*field);
            width = dialog.width();
            QTest::keyClicks(field, QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"));
            widthAfterTyping = dialog.width();
            dialog.reject();
        });
        shell->PRODRUCKEREINSTELLEN();
        EXPECT_FALSE(shown.isEmpty());
        if (!c.pdf.empty()) {
            EXPECT_EQ(shown.toStdString(), c.pdf);
        }
        EXPECT_EQ(whole, c.whole) << shown.toStdString() << " in " << width << " pixels";
        EXPECT_LE(width, screenWidth * 9 / 10);
        if (!c.whole) {
            EXPECT_GE(width, screenWidth * 9 / 10 - 1);
        }
        EXPECT_EQ(widthAfterTyping, width);
    }
}

// Cancelling the print dialog of Print window prints nothing and keeps the
// device as it was.
TEST_F(ShellTest, CancelledPrintDialogPrintsNothing)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell();
    services.realPrintDialog = true;
    const PrintingDevice before = shell->printingDevice();
    answerPrintDialog([](QPrintDialog& dialog) { dialog.reject(); });
    shell->PRODRUCKENF();
    EXPECT_TRUE(services.has("printersetup"));
    EXPECT_FALSE(services.has("error"));
    EXPECT_EQ(shell->printingDevice(), before);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
}

// A full disk while the PDF is written: the earlier printout stays as it
// was, and the failure names the file.
TEST_F(ShellTest, PrintoutThatCannotBeWrittenIsReportedWithItsFile)
{
    makeShell();
    const std::string pdf = (root / "printout.pdf").string();
    const std::string earlier = "%PDF-1.4\n% the earlier printout\n%%EOF\n";
    std::ofstream(pdf, std::ios::binary) << earlier;
    shell->printingDevice().pdfFile = QString::fromStdString(pdf);
    services.setupConfirms = true;
    {
        lsxtest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        shell->PRODRUCKENF();
    }
    std::ifstream in(pdf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
    EXPECT_TRUE(services.has("error:" + pdf + ": " + shell->msg(ShellMessage::PrintoutNotWritten) +
                             " (" + std::generic_category().message(EFBIG) + ")"))
        << ::testing::PrintToString(services.calls.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file is left";
}

TEST_F(ShellTest, UnusablePrinterIsReportedAndCancelledSetupKeepsThePrinter)
{
    makeShell();
    // A chosen printer queue that has gone: message 1, no dialog.
    shell->printingDevice().printerName = "Gone";
    EXPECT_FALSE(shell->PRODRUCKEREINSTELLEN());
    EXPECT_TRUE(services.has("error:" + shell->msg(ShellMessage::PrinterUnusable)));
    EXPECT_FALSE(services.has("printersetup"));
    services.printerExists = true;
    shell->printingDevice().printerName = "Office";
    EXPECT_FALSE(shell->PRODRUCKEREINSTELLEN(true));
    EXPECT_EQ(shell->printingDevice().printerName, "Office");
    EXPECT_TRUE(services.has("hint:" + shell->msg(ShellMessage::PrinterUnchanged)));
}

} // namespace
