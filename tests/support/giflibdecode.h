#pragma once
// Test helper: reads a GIF stream with giflib's DGif API, the independent
// decoder every written stream is checked against.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct DecodedFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<QRgb> localMap; // empty without a local table
    std::vector<std::uint8_t> indices; // width * height, top row first
};

struct DecodedGif {
    bool ok = false;
    QString error; // giflib's message when !ok
    QString version;
    int screenWidth = 0;
    int screenHeight = 0;
    int background = 0;
    std::vector<QRgb> globalMap;
    std::vector<DecodedFrame> frames;
    int extensionBlocks = 0; // over the whole stream

    // Frame i as an RGB32 picture through its colour map.
    QImage image(std::size_t i = 0) const;
};

DecodedGif decodeWithGiflib(const QByteArray& bytes);
