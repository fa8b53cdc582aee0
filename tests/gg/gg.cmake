zorvik_add_test(test_ggconversion SOURCES tst_ggconversion.cpp LIBS zorvik_gg)
zorvik_add_test(test_frmgg SOURCES tst_frmgg.cpp LIBS zorvik_gg_ui zorvik_testsupport)
