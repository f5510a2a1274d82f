meta:
  id: zrv_picture_file
  title: PC-9801 .ZRV / .P picture file
  file-extension:
    - zrv
    - p
  endian: le
  license: MIT
doc: |
  Pictures back to back, with no header, count or index of the file's own. Each picture
  is a zrv header and a ZRV body, a beta header and a beta body, or a headerless raw
  tile. No body carries its length: each ends where its picture is complete. Placements
  count byte columns of 8 pixels across and lines down; the screen is 80 columns x 400
  lines in four planes (blue, red, green, intensity), and the walk's plane offset is
  y * 80 + x, 16-bit.

  A file whose first bytes start no header is a row of raw tiles (7,168 bytes each);
  in a file that begins with a header picture, bytes that start no header are stray and
  are skipped one at a time.

  The ZRV command stream is described as far as it can be without the screen: each
  command's share of the walk, and the body's end once the walk has covered the
  picture (columns x 4 planes x lines bytes, for a picture of at least one column and
  one line) or the file ends.
seq:
  - id: pictures
    type: picture
    repeat: eos
instances:
  first_is_header:
    pos: 0
    type: tag
    doc: True when the file begins with a header picture (it then holds no tiles).
types:
  tag:
    doc: The first bytes of a picture, looked at before it is read.
    seq:
      - id: bytes
        size: '_io.size - _io.pos >= 4 ? 4 : _io.size - _io.pos'
    instances:
      is_zrv:
        value: 'bytes.size >= 3 and bytes[0] == 0x7a and bytes[1] == 0x72 and bytes[2] == 0x76'
      is_beta:
        value: 'bytes.size >= 4 and bytes[0] == 0x62 and bytes[1] == 0x65 and bytes[2] == 0x74 and bytes[3] == 0x61'
      is_header:
        value: is_zrv or is_beta
  picture:
    seq:
      - id: body
        type:
          switch-on: kind
          cases:
            'picture_kind::zrv': zrv_picture
            'picture_kind::beta': beta_picture
            'picture_kind::raw_tile': raw_tile
            'picture_kind::stray': stray_byte
    instances:
      tag:
        pos: _io.pos
        type: tag
      kind:
        value: >-
          tag.is_zrv ? picture_kind::zrv : tag.is_beta ? picture_kind::beta :
          _root.first_is_header.is_header ? picture_kind::stray : picture_kind::raw_tile
  stray_byte:
    doc: A byte that starts no header, in a file that begins with a header picture.
    seq:
      - id: byte
        type: u1
  placement:
    seq:
      - id: x0
        type: s2
        doc: Left edge, in byte columns of 8 pixels.
      - id: y0
        type: s2
        doc: Top line.
      - id: width
        type: s2
        doc: Width in byte columns.
      - id: height
        type: s2
        doc: Height in lines.
    instances:
      walk_bytes:
        value: 'width > 0 and height > 0 ? width * 4 * height : 0'
        doc: The plane bytes a body walks over, column by column, planes 0..3, lines down.
  palette_entry:
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
    doc: As stored; the machine takes the low 4 bits of each.
  zrv_picture:
    seq:
      - id: magic
        contents: zrv
      - id: reserved
        size: 3
      - id: palette_flag
        type: s2
        doc: 2 when a palette of the picture's own follows the header.
      - id: placement
        type: placement
      - id: reserved2
        size: 4
      - id: palette
        type: palette_entry
        repeat: expr
        repeat-expr: 16
        if: palette_flag == 2
      - id: body
        type: zrv_body(placement.walk_bytes, placement.height)
        if: placement.walk_bytes > 0
  zrv_body:
    params:
      - id: walk_bytes
        type: s4
      - id: lines
        type: s4
    seq:
      - id: commands
        type: 'zrv_command(_index == 0 ? 0 : commands[_index - 1].walk_after, lines)'
        repeat: until
        repeat-until: _.walk_after >= walk_bytes or _io.eof
  zrv_command:
    doc: |
      A command byte: the command in its high nibble, a count in its low one (0: the count
      is the next byte, 1 announcing 256 + the byte after it).
        0 n v   v, n times             1 n b..  the n literal bytes
        2, E    nothing                3..7 n   n pairs of fixed bytes (2n walk bytes)
        8 / B   plane 0's byte at the same offset, as is / complemented
        9 / C   plane 1's byte at the same offset, as is / complemented
        A / D   the previous plane's byte at the same offset, as is / complemented
        F       FF down to the foot of the current plane's column; the count is read, not used
      Runs carry on across plane and column ends, as the walk does.
    params:
      - id: walk_before
        type: s4
      - id: lines
        type: s4
    seq:
      - id: command
        type: u1
      - id: count_byte
        type: u1
        if: command & 0x0f == 0
      - id: count_high
        type: u1
        if: command & 0x0f == 0 and count_byte == 1
      - id: fill
        type: u1
        if: op == 0
      - id: literals
        size: count
        if: op == 1
    instances:
      op:
        value: command >> 4
      count:
        value: 'command & 0x0f != 0 ? command & 0x0f : count_byte == 1 ? 256 + count_high : count_byte'
      walk_share:
        value: >-
          op == 15 ? lines - walk_before % lines :
          op == 2 or op == 14 ? 0 :
          op >= 3 and op <= 7 ? 2 * count : count
        doc: The plane bytes the command produces.
      walk_after:
        value: walk_before + walk_share
  beta_picture:
    seq:
      - id: magic
        contents: beta
      - id: placement
        type: placement
      - id: reserved
        size: 20
      - id: body
        size: placement.walk_bytes
        doc: For each line, each byte column, the bytes of planes 0, 1, 2, 3.
  raw_tile:
    doc: |
      No header: 14 byte columns x 128 lines x 4 planes, for each plane, each line, each
      byte column one byte. A file's tiles lie side by side from column 0, on line 0, and
      are shown in preset palette 6.
    seq:
      - id: body
        size: '_io.size - _io.pos >= 7168 ? 7168 : _io.size - _io.pos'
enums:
  picture_kind:
    1: zrv
    2: beta
    3: raw_tile
    4: stray
