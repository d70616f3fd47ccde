// CardPrint.cpp
//   SURFACES   — pictures, pages and the phone's view as Cairo surfaces
//   READ-BACK  — the game's decoder on a rendered surface
//   PNG        — pages with their resolution recorded, for printing at size
//   PDF        — every page in one document
//   FILES      — atomic writes

#include "apps/codes/cards/CardPrint.h"

#include <cairo-pdf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "apps/codes/cards/CardLayout.h"
#include "engine/render/Texture.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "platform/qrdecode/QrDraw.h"

namespace kelvorn::codes {
namespace {

/* SURFACES */

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Context = std::unique_ptr<cairo_t, ContextFree>;

// The build drew the picture, so it is our own file; still, a broken one is
// reported, not drawn as nothing.
Surface LoadPicture(const std::filesystem::path& path) {
  // Cairo hands back a surface object even on failure, with the error in its status, so the status
  // has to be tested and not the pointer.
  Surface s(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(path.string() + ": cannot read the picture (" +
                             cairo_status_to_string(cairo_surface_status(s.get())) + ")");
  return s;
}

platform::qrdecode::QrMatrix Encode(const Card& card) {
  auto qr = platform::qrdecode::EncodeQr(card.content);
  if (!qr) throw std::runtime_error(card.name + ": the text '" + card.content + "' cannot be made into a QR code");
  return *qr;
}

Surface NewSurface(double widthPx, double heightPx) {
  // Sizes are rounded to whole pixels: an A4 page at 300 dpi is 2480.3 by 3507.9 and becomes 2480
  // by 3508.
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(widthPx)),
                                       static_cast<int>(std::lround(heightPx))));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cannot make a picture to draw on: ") +
                             cairo_status_to_string(cairo_surface_status(s.get())));
  return s;
}

// A Cairo context keeps its first error and ignores later drawing calls, so one check after all
// the drawing catches a failure anywhere in it.
void Check(cairo_t* cr, const Card& card) {
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(card.name + ": drawing the card failed (" + cairo_status_to_string(cairo_status(cr)) + ")");
}

Surface RenderPage(const CardArt& art, const CardFonts& fonts, int dpi) {
  const double pxPerMm = dpi / 25.4;
  Surface s = NewSurface(CardGeometry::PageWidth * pxPerMm, CardGeometry::PageHeight * pxPerMm);
  Context cr(cairo_create(s.get()));
  // From here on user space is in millimetres, as DrawPage expects; at 300 dpi one millimetre is
  // about 11.81 pixels.
  cairo_scale(cr.get(), pxPerMm, pxPerMm);
  DrawPage(cr.get(), art, fonts);
  Check(cr.get(), art.card);
  // ToTexture and EncodePng read the pixel memory directly, so pending drawing must be flushed
  // before the surface is handed out.
  cairo_surface_flush(s.get());
  return s;
}

// The cut-out card on a dark post, turned a little, as small as the phone's
// pixels make it from that far away. Cairo's coverage sampling averages
// each camera pixel over the card, as a sensor does; the lens and the
// daylight are added by PhoneOptics.
Surface RenderPhoneView(const CardArt& art, const CardFonts& fonts, double metres) {
  // At 2 m a camera pixel covers about 2.03 mm, so a 5 mm module is only about 2.5 pixels wide.
  const double pxPerMm = 1 / PhoneCamera::MmPerPixel(metres);
  // The view is 304 by 387.8 mm. The card turned by 8 degrees needs about 227 by 301 mm, so its
  // corners stay inside with the dark ground all round; a larger tilt needs these factors checked
  // again.
  const double w = CardGeometry::Width * 1.6, h = CardGeometry::Height * 1.4;
  Surface s = NewSurface(w * pxPerMm, h * pxPerMm);
  Context cr(cairo_create(s.get()));
  cairo_set_source_rgb(cr.get(), 0.25, 0.27, 0.28);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), pxPerMm, pxPerMm);
  // Cairo applies the latest transform to a point first. The card's centre is therefore moved to
  // the origin, turned there, and then moved to the middle of the view; in another order the card
  // would swing about its corner.
  cairo_translate(cr.get(), w / 2, h / 2);
  cairo_rotate(cr.get(), PhoneCamera::TiltDegrees * M_PI / 180);
  cairo_translate(cr.get(), -CardGeometry::Width / 2, -CardGeometry::Height / 2);
  DrawCard(cr.get(), art, fonts);
  Check(cr.get(), art.card);
  cairo_surface_flush(s.get());
  return s;
}

/* READ-BACK */

// Cairo keeps rows top first as native-endian 0xXXRRGGBB words; the game's
// pictures keep rows bottom first as RGBA bytes.
engine::TexturePtr ToTexture(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Rows are stepped by the stride, which Cairo chooses for alignment and which may be more than
  // four bytes per pixel times the width.
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  auto tex = std::make_shared<engine::Texture>(w, h);
  std::uint8_t* out = tex->data();
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    // Turns the picture upside down: with h = 3508, Cairo's row 0 lands in texture row 3507.
    std::uint8_t* o = out + static_cast<std::size_t>(h - 1 - y) * w * 4;
    for (int x = 0; x < w; ++x, o += 4) {
      const std::uint32_t p = row[x];
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
      // The top byte of an RGB24 word is undefined, so alpha is set here and not copied.
      o[3] = 255;
    }
  }
  tex->Apply();
  return tex;
}

// A lens slightly out of focus (a Gaussian blur of PhoneCamera::BlurPixels)
// and flat daylight (the picture's range squeezed to PhoneCamera::Contrast).
void PhoneOptics(engine::Texture& t) {
  const double sigma = PhoneCamera::BlurPixels;
  // Three sigmas hold nearly all of the Gaussian's weight. With sigma 0.8 the radius is ceil(2.4)
  // = 3, which gives 7 weights.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<std::size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
  // The weights must add up to 1, or the blur would also lighten or darken the picture.
  for (double& k : kernel) k /= sum;
  const int w = t.width(), h = t.height();
  std::vector<double> a(static_cast<std::size_t>(w) * h), b(a.size());
  std::uint8_t* px = t.data();
  // Each colour channel is blurred along the rows from a into b, then down the columns from b into
  // px. Two passes give the same result as a square kernel with far less work. Alpha is left
  // alone.
  for (int c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = px[i * 4 + c];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double v = 0;
        for (int k = -radius; k <= radius; ++k)
          v += kernel[static_cast<std::size_t>(k + radius)] * a[static_cast<std::size_t>(y) * w + std::clamp(x + k, 0, w - 1)];
        b[static_cast<std::size_t>(y) * w + x] = v;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double v = 0;
        for (int k = -radius; k <= radius; ++k)
          v += kernel[static_cast<std::size_t>(k + radius)] * b[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
        const double mid = 127.5;
        // Writing px here is harmless to the blur, since this channel was copied into a
        // beforehand. With contrast 0.6, white 255 becomes 204 and black 0 becomes 51.
        px[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(mid + (v - mid) * PhoneCamera::Contrast), 0L, 255L));
      }
  }
  t.Apply();
}

// Returns the decoded text, or an empty string when the decoder gives its failure text. The optics
// work on the texture made here, so the surface keeps its sharp pixels.
std::string ReadCode(cairo_surface_t* s, bool throughPhone = false) {
  engine::TexturePtr t = ToTexture(s);
  if (throughPhone) PhoneOptics(*t);
  std::string text = CustomQRCodeDecodeController::DecodeByStaticPic(t);
  return text == "decode failed!" ? std::string() : text;
}

/* PNG */

void WritePngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// RGB with the resolution in the file, so "actual size" prints the card at
// its true size and the modules at their stated width.
std::vector<std::uint8_t> EncodePng(cairo_surface_t* s, int dpi) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<std::uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Also reached when only the info struct could not be made; the write struct then exists and
    // has to be released.
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot start the PNG encoder");
  }
  // Allocated before setjmp, so a jump back from a libpng error crosses neither its construction
  // nor its destruction.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. Every
  // libpng call that may fail must come after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("encoding a card as PNG failed");
  }
  png_set_write_fn(png, &bytes, WritePngBytes, nullptr);
  // Pages are mostly flat colour: the "up" filter alone packs them as well as
  // trying every filter per row, in a fraction of the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores whole pixels per metre: 300 dpi is 11811.02 and is written as 11811.
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(src[x] >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

/* PDF */

cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Describe(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%g m", metres);
  return text;
}

}  // namespace

double PhoneCamera::MmPerPixel(double metres) {
  // Half the view angle gives half the visible width, hence the doubled tangent. At 2 m that is 2
  // * 2000 * tan(33°), about 2598 mm, over 1280 pixels.
  return 2 * metres * 1000 * std::tan(ViewDegrees / 2 * M_PI / 180) / FramePixels;
}

// Renders and decodes as PrintCards does, but judges nothing: the caller gets both texts to
// compare with card.content. Keep the two in step, or this will report something else than the
// printing check sees.
ReadBack ReadCardBack(const Card& card, CodeSet set, const PrintOptions& options, int cardsInSet) {
  CardFonts fonts;
  Surface picture = LoadPicture(card.picture);
  const CardArt art{card, Encode(card), picture.get(), set, cardsInSet, options.module};
  ReadBack back;
  // The temporary surface lives until the end of the full statement, so the raw pointer stays
  // valid throughout ReadCode.
  back.atPrint = ReadCode(RenderPage(art, fonts, options.dpi).get());
  back.atDistance = ReadCode(RenderPhoneView(art, fonts, options.distance).get(), true);
  return back;
}

// Goes through all cards even after a failure, so one run names every unreadable card. The results
// hold pointers to the elements of cards, which must outlive them unmoved. A picture that cannot
// be loaded or a text that cannot be encoded throws instead of adding an error.
PrintResult PrintCards(const std::vector<Card>& cards, CodeSet set, const PrintOptions& options, bool keepPng) {
  CardFonts fonts;
  PrintResult result;
  const int count = static_cast<int>(cards.size());
  for (const Card& card : cards) {
    Surface picture = LoadPicture(card.picture);
    const CardArt art{card, Encode(card), picture.get(), set, count, options.module};
    // Overwritten by each card, so it ends as the size of the last code; an empty set leaves it at
    // 0.
    result.modules = art.qr.size;
    Surface page = RenderPage(art, fonts, options.dpi);
    // The surface decoded here is the very one EncodePng packs below, so the check covers the
    // pixels that get printed.
    const std::string atPrint = ReadCode(page.get());
    const std::string atDistance = ReadCode(RenderPhoneView(art, fonts, options.distance).get(), true);
    char module[32];
    std::snprintf(module, sizeof module, "%.1f mm", options.module);
    // The distance is judged only when the print reads, which keeps it to one line per card.
    if (atPrint != card.content) {
      result.errors.push_back(card.name + ": the printed code does not read back at " + std::to_string(options.dpi) +
                              " dpi (module " + module + ")" +
                              (atPrint.empty() ? std::string() : ", it reads '" + atPrint + "'"));
    } else if (atDistance != card.content) {
      result.errors.push_back(card.name + ": the code does not read from " + Describe(options.distance) + " (module " +
                              module + "); use a larger --module or a shorter --distance" +
                              (atDistance.empty() ? std::string() : ", it reads '" + atDistance + "'"));
    }
    // After the first error no page is encoded any more, as the list is emptied at the end anyway.
    if (result.errors.empty() && keepPng) result.cards.push_back({&card, EncodePng(page.get(), options.dpi)});
    else if (result.errors.empty()) result.cards.push_back({&card, {}});
  }
  if (!result.errors.empty()) result.cards.clear();
  return result;
}

// Draws with the same DrawPage as the PNG pages but reads nothing back, so the check has to come
// from PrintCards with the same cards and options.
std::vector<std::uint8_t> CardsPdf(const std::vector<Card>& cards, CodeSet set, const PrintOptions& options) {
  CardFonts fonts;
  // Declared before the surface that writes into it, so it is destroyed later and is still there
  // if an exception ends the surface early.
  std::vector<std::uint8_t> bytes;
  // PDF user units are points, 72 to the inch: 210 by 297 mm is about 595.3 by 841.9 points.
  constexpr double ptPerMm = 72 / 25.4;
  Surface pdf(cairo_pdf_surface_create_for_stream(WritePdfBytes, &bytes, CardGeometry::PageWidth * ptPerMm,
                                                  CardGeometry::PageHeight * ptPerMm));
  const std::string title = std::string("Kelvorn AR: ") + (set == CodeSet::Maze ? "kody labiryntu / maze codes"
                                                                                : "kody do domu / home codes");
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, "kelvorn-codes");
  {
    // The inner block releases the context before the surface is finished.
    Context cr(cairo_create(pdf.get()));
    cairo_scale(cr.get(), ptPerMm, ptPerMm);
    const int count = static_cast<int>(cards.size());
    for (const Card& card : cards) {
      Surface picture = LoadPicture(card.picture);
      DrawPage(cr.get(), {card, Encode(card), picture.get(), set, count, options.module}, fonts);
      cairo_show_page(cr.get());
      Check(cr.get(), card);
    }
  }
  // Finishing writes the rest of the document through WritePdfBytes, so bytes is complete only
  // after this call, and write errors can still turn up in the status.
  cairo_surface_finish(pdf.get());
  if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("writing the PDF failed: ") +
                             cairo_status_to_string(cairo_surface_status(pdf.get())));
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path tmp = path;
  // The suffix is appended, "cards.pdf" to "cards.pdf.part", which keeps the temporary file in the
  // same folder, so the rename need not cross file systems.
  tmp += ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path.string() + ": cannot write the file");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed by hand because buffered data may fail to reach the disk only now; the destructor
    // would hide that, and a short file would be renamed into place.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      throw std::runtime_error(path.string() + ": writing the file failed");
    }
  }
  std::error_code ec;
  // Until this step an existing file at path is untouched.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw std::runtime_error(path.string() + ": cannot put the file in place (" + ec.message() + ")");
  }
}

}  // namespace kelvorn::codes
