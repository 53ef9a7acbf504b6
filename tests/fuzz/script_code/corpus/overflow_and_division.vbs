Function Big(A)
Big = 1e308 * 10 + 2147483647 + 1
Double = Big & Big
Big = Double / 0
End Function
