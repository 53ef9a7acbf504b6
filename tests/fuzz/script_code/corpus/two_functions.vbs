Function Sum(A, B, C)
Sum = A + B * C - -A / (B - C)
End Function
function twice(x)
  TWICE = x & x
end function
