"""The two sniffers on real NEXRAD Level III products: recognised by their headers, never by their names."""

import pytest

import _vorlan

# Decodable products and products the decoder refuses (codes 170, 176, 177) alike.
RECOGNISED = [
    "nexrad-level3/KOUN_SDUS54_N0QTLX_201305202016",
    "nexrad-level3/Level3_FFC_N0Q_20140407_1805.nids",
    "nexrad-level3/KOUN_SDUS54_N0RTLX_201305202016",
    "nexrad-level3/KLOT_SDUS53_NOWLOT_199510151002",
    "nexrad-level3/LOT_DAA_2021_05_08_03_40_29",
    "nexrad-level3/LOT_DPR_2021_06_21_06_08_36",
    "nexrad-level3/KOUN_SDUS84_HHCTLX_201305202016",
]

# Free text, a status message, a code outside the product table, a zlib-wrapped product.
NOT_RECOGNISED = [
    "nexrad-level3/KABR_NOUS63_FTMABR_201104281331",
    "nexrad-level3/KDDC-gsm.nids",
    "nexrad-level3/KGJX_N0F_20200817_0551.nids",
    "nexrad-level3/Level3_MCI_N1P_20160526_2154.nids",
]


@pytest.mark.parametrize("relative", RECOGNISED)
def test_level3_products_are_recognised_by_path_and_by_head(datafile, relative):
    path = datafile(relative)
    assert _vorlan.auto_backend_name(str(path)) == "nexrad_level3"
    data = path.read_bytes()
    assert _vorlan.auto_backend_name_for_bytes(data[:128]) == "nexrad_level3"
    assert _vorlan.auto_backend_name_for_bytes(data) == "nexrad_level3"


@pytest.mark.parametrize("relative", NOT_RECOGNISED)
def test_other_level3_feed_files_are_not(datafile, relative):
    path = datafile(relative)
    with pytest.raises(RuntimeError) as by_path:
        _vorlan.auto_backend_name(str(path))
    assert str(by_path.value) == f"No backend matched: Invalid file format: No backend found for file: {path}"
    with pytest.raises(RuntimeError) as by_head:
        _vorlan.auto_backend_name_for_bytes(path.read_bytes()[:128])
    assert str(by_head.value) == (
        "No backend matched: Invalid file format: No backend found for in-memory buffer (first 8 bytes)")


def test_the_id_and_header_must_both_lie_in_the_first_128_bytes(datafile):
    data = datafile("nexrad-level3/KOUN_SDUS54_N0QTLX_201305202016").read_bytes()
    # The message header starts at byte 30; 98 filler bytes in front push it to 128.
    with pytest.raises(RuntimeError):
        _vorlan.auto_backend_name_for_bytes(b" " * 98 + data)
    assert _vorlan.auto_backend_name_for_bytes(b" " * 77 + data) == "nexrad_level3"
