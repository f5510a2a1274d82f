// Console texts of the loader, as the code page 932 (Shift JIS) bytes that reach standard output.
// Each line's comment shows the same text in readable form.
#pragma once

// PC-9801“\x1b[20m青嵐Ⅱ～Kestrelmoor～\x1b[m\x1b[m”\n
inline constexpr char text_banner_title[] = "PC-9801\x81g\x1b[20m\x90\xc2\x97\x92\x87U\x81`Kestrelmoor\x81`\x1b[m\x1b[m\x81h\n";
// Graphics Loader Version %s  Linux host edition\n  (%s: ZRVL_VERSION, "1.01")
inline constexpr char text_banner_version_fmt[] = "Graphics Loader Version %s  Linux host edition\n";
// The usage text, 15 lines.
inline constexpr char text_usage[] =
    "\n"  // \n
    "\tUsage : ZRVL [Option] Filename[.ZRV|.P]... \x81i[]\x93\xe0\x82\xcd\x8f\xc8\x97\xaa\x89\xc2\x81j \n"  // \tUsage : ZRVL [Option] Filename[.ZRV|.P]... （[]内は省略可） \n
    "\n"  // \n
    "\t-Options-\n"  // \t-Options-\n
    "\t-I    : \x83t\x83@\x83" "C\x83\x8b\x8f\xee\x95\xf1\x82\xcc\x95\\\x8e\xa6\n"  // \t-I    : ファイル情報の表示\n
    "\t-C    : \x89\xe6\x96\xca\x83N\x83\x8a\x83" "A\n"  // \t-C    : 画面クリア\n
    "\t-Vn   : \x83g\x81[\x83\x93\x82\xf0n%\x82\xc9\x82\xb5\x82\xc4\x95\\\x8e\xa6\n"  // \t-Vn   : トーンをn%にして表示\n
    "\t-R    : \x83p\x83\x8c\x83" "b\x83g\x83t\x83@\x83" "C\x83\x8b\x81i.rgb\x81j\x8fo\x97\xcd\n"  // \t-R    : パレットファイル（.rgb）出力\n
    "\t-Pn   : \x82V\x8e\xed\x97\xde\x82\xcc\x83p\x83\x8c\x83" "b\x83g\x82\xf0\x8ew\x92\xe8\x81in\x8f\xc8\x97\xaa\x8e\x9e\x83p\x83\x8c\x83" "b\x83g\x90\xdd\x92\xe8\x82\xc8\x82\xb5\x81j\n"  // \t-Pn   : ７種類のパレットを指定（n省略時パレット設定なし）\n
    "\t-K[n] : \x89\xe6\x96\xca\x95\\\x8e\xa6\x8c\xe3\x83L\x81[\x93\xfc\x97\xcd\x91\xd2\x82\xbf\x81" "B\x8fI\x97\xb9\x8c\xe3\x83g\x81[\x83\x93\x82\xf0n%\x82\xc9\x81" "B\n"  // \t-K[n] : 画面表示後キー入力待ち。終了後トーンをn%に。\n
    "\t-T    : \x83" "e\x83L\x83X\x83g\x89\xe6\x96\xca\x82\xcc\x82n\x82" "e\x82" "e\n"  // \t-T    : テキスト画面のＯＦＦ\n
    "\t-M    : MAG \x8c`\x8e\xae\x82\xc5\x83Z\x81[\x83u\x81iMAGDSAVE \x8eg\x97p\x81j\n"  // \t-M    : MAG 形式でセーブ（MAGDSAVE 使用）\n
    "\t-Es   : \x83Z\x81[\x83o\x81[\x8ew\x92\xe8\x81iEX. -Emag\x81j\n"  // \t-Es   : セーバー指定（EX. -Emag）\n
    "\t-?,H  : \x83w\x83\x8b\x83v\n"  // \t-?,H  : ヘルプ\n
    "\n"  // \n
;
// "%s" : ファイルがみつかりません。\n
inline constexpr char text_not_found_fmt[] = "\"%s\" : \x83t\x83@\x83" "C\x83\x8b\x82\xaa\x82\xdd\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B\n";
// "%s"\n
inline constexpr char text_found_fmt[] = "\"%s\"\n";
// \tファイルがオープンできません。\n
inline constexpr char text_cannot_open[] = "\t\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B\n";
// \n中断します。
inline constexpr char text_break[] = "\n\x92\x86\x92" "f\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// ハイレゾモードでは動作できません。
inline constexpr char text_hires_refused[] = "\x83n\x83" "C\x83\x8c\x83]\x83\x82\x81[\x83h\x82\xc5\x82\xcd\x93\xae\x8d\xec\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// メモリ確保に失敗しました。\n
inline constexpr char text_no_memory[] = "\x83\x81\x83\x82\x83\x8a\x8am\x95\xdb\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B\n";
// リードエラーが発生しました。\n
inline constexpr char text_read_error[] = "\x83\x8a\x81[\x83h\x83G\x83\x89\x81[\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B\n";
// Type     : 
inline constexpr char text_type_label[] = "Type     : ";
// zrv\nパレット情報なし\n
inline constexpr char text_type_zrv[] = "zrv\n\x83p\x83\x8c\x83" "b\x83g\x8f\xee\x95\xf1\x82\xc8\x82\xb5\n";
// zrv\nパレット情報あり\n
inline constexpr char text_type_zrv_palette[] = "zrv\n\x83p\x83\x8c\x83" "b\x83g\x8f\xee\x95\xf1\x82\xa0\x82\xe8\n";
// beta\nパレット情報なし\n
inline constexpr char text_type_beta[] = "beta\n\x83p\x83\x8c\x83" "b\x83g\x8f\xee\x95\xf1\x82\xc8\x82\xb5\n";
// 謎のベタ\nパレット情報なし\n
inline constexpr char text_type_raw[] = "\x93\xe4\x82\xcc\x83x\x83^\n\x83p\x83\x8c\x83" "b\x83g\x8f\xee\x95\xf1\x82\xc8\x82\xb5\n";
// Size     : %3d * %3d\n\n
inline constexpr char text_size_fmt[] = "Size     : %3d * %3d\n\n";
