// The XMP tests' oracle: the corpus photographs with XMP packets, and the perl program that
// prints what exiftool finds in one. Shared with make_reference_outputs, which records the
// oracle's answers at build time for the tests under Wine.
#pragma once

inline constexpr const char* corpusWithXmp[] = {
    "gps/DSCN0010.jpg",        "gps/DSCN0012.jpg",         "xmp/BlueSquare.jpg", "orientation/landscape_1.jpg",
    "invalid/image00971.jpg", "invalid/image01551.jpg",   "Nikon_D70.jpg",      "long_description.jpg",
    "tests/28-hex_value.jpg", "tests/32-lens_data.jpeg", "tests/67-0_length_string.jpg",
};

// Prints "id<TAB>value" for every XMP tag exiftool finds, lists joined by ", ", with line
// breaks and tabs escaped.
inline constexpr const char* oracleScript =
    "use Image::ExifTool; my $et = Image::ExifTool->new; $et->Options(Struct => 0, List => 1);"
    "$et->ExtractInfo($ARGV[0]);"
    "for my $tag ($et->GetFoundTags('File')) {"
    "  next unless $et->GetGroup($tag, 0) eq 'XMP';"
    "  my $v = $et->GetValue($tag, 'Raw'); $v = join(', ', @$v) if ref $v eq 'ARRAY'; next if ref $v;"
    "  $v =~ s/\\\\/\\\\\\\\/g; $v =~ s/\\n/\\\\n/g; $v =~ s/\\r/\\\\r/g; $v =~ s/\\t/\\\\t/g;"
    "  print $et->GetTagID($tag), \"\\t$v\\n\"; }";
