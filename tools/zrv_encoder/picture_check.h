// The check that the loader's own walk reads a packed picture file back exactly.
#pragma once

#include "base/status.h"
#include "encode/picture_pack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The read-back check of a file as it is packed: the file's bytes are read with the
// loader's picture walk and decoders into a screen, picture by picture, and each
// picture's planes (and its own palette) are compared with the picture, and the screen
// outside it with what was there before. Only the small record of each picture checked
// is kept, so its memory does not grow with the pictures' pixels. The first difference
// found in file order is the reason of a failure.
class PackCheck {
public:
    // `file_so_far` gives the file's bytes taken so far, read again only to name the
    // picture at fault once a difference is found.
    explicit PackCheck(std::function<std::vector<uint8_t>()> file_so_far);
    ~PackCheck();
    PackCheck(const PackCheck&) = delete;
    PackCheck& operator=(const PackCheck&) = delete;

    // Takes the next bytes of the file; fails without memory for them.
    Status take(const uint8_t* bytes, size_t size);
    // Reads the next picture from the bytes taken and checks it.
    Status check(const PackPicture& picture);
    // Reads the next picture from the bytes taken as the kept one: of its kind, placement
    // and size, taking all its bytes (or running past the file's end, as the last). It is
    // drawn aside: what it writes, inside or outside its area, is its original's own.
    Status pass(const KeptPicture& kept);
    // After the last picture: no bytes are left over and nothing outside the pictures changed.
    Status finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The check of a whole file at once.
Status check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures);
