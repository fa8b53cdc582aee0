zorvik_add_test(test_manualjoin SOURCES tst_manualjoin.cpp LIBS zorvik_manual)
zorvik_add_test(test_frmr SOURCES tst_frmr.cpp LIBS zorvik_manual_ui zorvik_testsupport)
