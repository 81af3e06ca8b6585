/*
 * Turns an asset's name into the finished bytes of its file and writes the whole set to a folder.
 * generateAsset picks the painter or model builder by name and encodes the result in memory;
 * writeAssets runs it over assetNames in order and stops at the first failure. An empty byte
 * vector is the failure signal between the two.
 */
#include "tools/assetgen/assetgen.h"

#include "tools/assetgen/bike_model.h"
#include "tools/assetgen/hdr_writer.h"
#include "tools/assetgen/image_writer.h"
#include "tools/assetgen/keyart.h"
#include "tools/assetgen/logo.h"
#include "tools/assetgen/sky.h"
#include "tools/assetgen/summit_model.h"
#include "tools/assetgen/winter_model.h"

#include "platform/files.h"

#include <string_view>

// A name added here also needs a branch in generateAsset, or writeAssets stops at it.
const std::vector<std::string>& assetNames() {
    static const std::vector<std::string> names = {
        "alps_field_4k.hdr", "spruit_sunrise_4k.hdr", "shanghai_bund_4k.hdr", "dazo-summit.glb", "summit.glb",
        "winter.glb",        "keyart_day.jpg",        "keyart_night.jpg",     "logo.png"};
    return names;
}

// Only the skies and the key art take the thread count.
std::vector<uint8_t> generateAsset(const std::string& name, int threads) {
    auto sky = [&](SkyKind k) {
        SkyPanorama img = renderSky(k, 4096, 2048, threads);
        return writeHdr(img.width, img.height, img.rgb);
    };
    if (name == "alps_field_4k.hdr") return sky(SkyKind::Day);
    if (name == "spruit_sunrise_4k.hdr") return sky(SkyKind::Sunrise);
    if (name == "shanghai_bund_4k.hdr") return sky(SkyKind::Night);
    if (name == "dazo-summit.glb") return writeGlb(buildBikeModel());
    if (name == "summit.glb") return writeGlb(buildSummitModel());
    if (name == "winter.glb") return writeGlb(buildWinterModel());
    // Both pictures share one painter; the comparison passes true for the night version.
    if (name == "keyart_day.jpg" || name == "keyart_night.jpg") {
        Canvas c = paintKeyArt(name == "keyart_night.jpg", kKeyArtWidth, kKeyArtHeight, threads);
        return encodeJpeg(c.width, c.height, toRgb8(c), 90);
    }
    if (name == "logo.png") {
        Canvas c = paintLogo();
        return encodePng(c.width, c.height, toRgba8(c));
    }
    return {};
}

// Files written before a failure stay in the folder.
bool writeAssets(const std::string& folder, int threads, std::string& err) {
    for (const std::string& name : assetNames()) {
        std::vector<uint8_t> bytes = generateAsset(name, threads);
        if (bytes.empty()) {
            err = "could not generate " + name;
            return false;
        }
        std::string path = folder + "/" + name;
        // The explicit length keeps zero bytes in the binary data from ending the view early.
        if (!plat::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err))
            return false;
    }
    return true;
}
