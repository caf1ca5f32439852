#include "web/address_code.h"

#include <exception>
#include <string>

#include <qrcodegen.hpp>

namespace pantrix::tool {

std::vector<std::string> QrRows(std::string_view text) {
    std::vector<std::string> rows;
    try {
        // The lowest correction gives the smallest code, read best from a small screen; the
        // generator raises it where the code's size leaves room.
        const qrcodegen::QrCode code =
            qrcodegen::QrCode::encodeText(std::string(text).c_str(), qrcodegen::QrCode::Ecc::LOW);
        for (int y = 0; y < code.getSize(); ++y) {
            std::string row;
            for (int x = 0; x < code.getSize(); ++x) {
                row += code.getModule(x, y) ? '1' : '0';
            }
            rows.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        rows.clear();  // too long for a QR code
    }
    return rows;
}

}  // namespace pantrix::tool
