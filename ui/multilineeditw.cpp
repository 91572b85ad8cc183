/*
 * Converts between the edit's QString and UTF-16LE byte strings, splitting each QChar into its low
 * and high byte and joining byte pairs back into QChars.
 */
#include "ui/multilineeditw.h"

MULTILINEEDITW::MULTILINEEDITW(QWidget* owner) : QPlainTextEdit(owner) {}

std::string MULTILINEEDITW::GETTEXTW_() const
{
    const QString text = toPlainText();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()) * 2);
    for (const QChar c : text) {
        // For example, "A" (0x0041) becomes the bytes 0x41, 0x00.
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

std::string MULTILINEEDITW::SETTEXTW_(const std::optional<std::string>& utf16le)
{
    if (!utf16le)
        return {};
    QString text;
    text.reserve(static_cast<qsizetype>(utf16le->size() / 2));
    // The i + 1 bound stops before a lone last byte: 5 bytes give two characters.
    for (std::size_t i = 0; i + 1 < utf16le->size(); i += 2) {
        const auto low = static_cast<unsigned char>((*utf16le)[i]);
        const auto high = static_cast<unsigned char>((*utf16le)[i + 1]);
        text.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    setPlainText(text);
    return *utf16le;
}
