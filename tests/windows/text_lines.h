// The lines of a text file the stand-in loader or the plug-in wrote, without their "\r\n".
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> TextLines(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}
